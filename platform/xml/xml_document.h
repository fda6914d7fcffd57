// A small XML document layer over libxml2: what the XMP metadata code uses of an XML DOM (parse, build,
// select by XPath with namespace prefixes, serialise). The first document made loads the library; making a
// document throws EXmlLibraryError (xml_library.h) when it cannot be loaded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pvx {

class TXmlDocument;

// A handle to an element of a TXmlDocument; valid as long as the document and the element are.
class TXmlElement {
public:
  TXmlElement() = default;

  bool IsNull() const { return fNode == nullptr; }
  // The qualified name ("dc:title").
  std::string Name() const;
  // The text of the element's first child (empty when it has none).
  std::string FirstChildText() const;
  // The namespace declarations made on this element: (prefix, namespace) pairs.
  std::vector<std::pair<std::string, std::string>> NamespaceDeclarations() const;

  // Declares prefix for a namespace on this element.
  void DeclareNamespace(std::string_view prefix, std::string_view uri);
  // A new child element prefix:local in the namespace declared for prefix here or above, appended last.
  TXmlElement AppendElement(std::string_view qualifiedName);
  // A new child element prefix:local that declares its own namespace, appended last.
  TXmlElement AppendElement(std::string_view qualifiedName, std::string_view uri);
  void SetAttribute(std::string_view qualifiedName, std::string_view value);
  void AppendText(std::string_view text);
  // Removes the element from its parent and frees it.
  void Remove();

private:
  friend class TXmlDocument;
  explicit TXmlElement(void* node) : fNode(node) {}
  void* fNode = nullptr;
};

class TXmlDocument {
public:
  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // Replaces the content with the parsed text (UTF-8); false, with an empty document, when it is not
  // well-formed.
  bool Parse(std::string_view text);
  // Empties the document.
  void Clear();
  // Appends a processing instruction at the top level.
  void AppendProcessingInstruction(std::string_view target, std::string_view data);
  // Appends the root element prefix:local with the namespace declared for its prefix on it.
  TXmlElement AppendRootElement(std::string_view qualifiedName, std::string_view uri);
  TXmlElement Root() const;

  // Prefixes that XPath expressions may use.
  void SetSelectionNamespaces(std::map<std::string, std::string> namespaces);
  // The elements an XPath expression selects, relative to context (the document when null); none when the
  // expression fails.
  std::vector<TXmlElement> SelectNodes(std::string_view xpath, TXmlElement context = {}) const;
  TXmlElement SelectSingleNode(std::string_view xpath, TXmlElement context = {}) const;

  // The document as indented XML text (UTF-8), without an XML declaration; the top-level nodes follow each
  // other, each on its own line.
  std::string Serialize() const;

private:
  void DropXPathContext();

  void* fDocument = nullptr;
  std::map<std::string, std::string> fNamespaces;
  // One XPath context for every selection, made on the first: making one registers every XPath function
  // and each namespace anew.
  mutable void* fXPathContext = nullptr;
};

}  // namespace pvx
