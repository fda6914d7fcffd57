#include "platform/xml/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace pvx {

namespace {

const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }

// Splits "prefix:local"; a name without a colon has an empty prefix.
std::pair<std::string, std::string> SplitName(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  if (colon == std::string_view::npos) return {std::string(), std::string(qualifiedName)};
  return {std::string(qualifiedName.substr(0, colon)), std::string(qualifiedName.substr(colon + 1))};
}

// Every use of the library begins with a document. libxml2 must set up its locks before two threads use it
// (a viewer loads its preview's document on a thread of its own beside the window's), and once only.
xmlDocPtr NewDocument() {
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
  return xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

// More attributes on one element than any real document has; libxml2 compares each with all before it.
constexpr std::int64_t kMaxAttributesPerElement = 4096;

// False for text that libxml2 would spend the square of its length on before refusing or reading it: a
// comment holding "--" (libxml2 copies the whole comment so far for each one; the text is not well-formed
// anyway) or an element with thousands of attributes.
bool ParsesInReasonableTime(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      const std::size_t end = text.find("--", at + 4);
      if (end == std::string_view::npos || text.substr(end, 3) != "-->") return false;
      at = end + 3;
    } else if (rest.starts_with("<![CDATA[") || rest.starts_with("<?")) {
      const std::size_t end = text.find(rest[1] == '?' ? "?>" : "]]>", at + 2);
      if (end == std::string_view::npos) return true;
      at = end + 2;
    } else {
      // A tag: its "=" outside quoted values count its attributes.
      std::int64_t attributes = 0;
      char quote = 0;
      for (++at; at < text.size() && (quote || text[at] != '>'); ++at) {
        if (quote) {
          if (text[at] == quote) quote = 0;
        } else if (text[at] == '"' || text[at] == '\'') {
          quote = text[at];
        } else if (text[at] == '=' && ++attributes > kMaxAttributesPerElement) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

std::string TXmlElement::Name() const {
  const auto* node = static_cast<xmlNodePtr>(fNode);
  if (!node) return {};
  if (node->ns && node->ns->prefix) return Text(node->ns->prefix) + ":" + Text(node->name);
  return Text(node->name);
}

std::string TXmlElement::FirstChildText() const {
  const auto* node = static_cast<xmlNodePtr>(fNode);
  if (!node || !node->children) return {};
  xmlChar* content = xmlNodeGetContent(node->children);
  std::string text = Text(content);
  xmlFree(content);
  return text;
}

std::vector<std::pair<std::string, std::string>> TXmlElement::NamespaceDeclarations() const {
  std::vector<std::pair<std::string, std::string>> declarations;
  const auto* node = static_cast<xmlNodePtr>(fNode);
  for (xmlNsPtr ns = node ? node->nsDef : nullptr; ns; ns = ns->next)
    declarations.emplace_back(Text(ns->prefix), Text(ns->href));
  return declarations;
}

void TXmlElement::DeclareNamespace(std::string_view prefix, std::string_view uri) {
  xmlNewNs(static_cast<xmlNodePtr>(fNode), X(std::string(uri)), prefix.empty() ? nullptr : X(std::string(prefix)));
}

TXmlElement TXmlElement::AppendElement(std::string_view qualifiedName, std::string_view uri) {
  TXmlElement child = AppendElement(qualifiedName);
  const auto [prefix, local] = SplitName(qualifiedName);
  auto* node = static_cast<xmlNodePtr>(child.fNode);
  xmlSetNs(node, xmlNewNs(node, X(std::string(uri)), prefix.empty() ? nullptr : X(prefix)));
  return child;
}

TXmlElement TXmlElement::AppendElement(std::string_view qualifiedName) {
  auto* parent = static_cast<xmlNodePtr>(fNode);
  const auto [prefix, local] = SplitName(qualifiedName);
  xmlNsPtr ns = xmlSearchNs(parent->doc, parent, prefix.empty() ? nullptr : X(prefix));
  xmlNodePtr child = xmlNewChild(parent, ns, X(local), nullptr);
  return TXmlElement(child);
}

void TXmlElement::SetAttribute(std::string_view qualifiedName, std::string_view value) {
  auto* node = static_cast<xmlNodePtr>(fNode);
  const auto [prefix, local] = SplitName(qualifiedName);
  if (prefix.empty()) {
    xmlSetProp(node, X(local), X(std::string(value)));
    return;
  }
  // xml: is always declared; other prefixes must be declared on the element or above.
  xmlNsPtr ns = xmlSearchNs(node->doc, node, X(prefix));
  xmlSetNsProp(node, ns, X(local), X(std::string(value)));
}

void TXmlElement::AppendText(std::string_view text) {
  xmlNodeAddContentLen(static_cast<xmlNodePtr>(fNode), reinterpret_cast<const xmlChar*>(text.data()),
                       static_cast<int>(text.size()));
}

void TXmlElement::Remove() {
  auto* node = static_cast<xmlNodePtr>(fNode);
  if (!node) return;
  xmlUnlinkNode(node);
  xmlFreeNode(node);
  fNode = nullptr;
}

TXmlDocument::TXmlDocument() : fDocument(NewDocument()) {}

TXmlDocument::~TXmlDocument() {
  DropXPathContext();
  xmlFreeDoc(static_cast<xmlDocPtr>(fDocument));
}

void TXmlDocument::DropXPathContext() {
  xmlXPathFreeContext(static_cast<xmlXPathContextPtr>(fXPathContext));
  fXPathContext = nullptr;
}

void TXmlDocument::SetSelectionNamespaces(std::map<std::string, std::string> namespaces) {
  DropXPathContext();
  fNamespaces = std::move(namespaces);
}

void TXmlDocument::Clear() {
  xmlFreeDoc(static_cast<xmlDocPtr>(fDocument));
  fDocument = NewDocument();
}

bool TXmlDocument::Parse(std::string_view text) {
  Clear();
  if (!ParsesInReasonableTime(text)) return false;
  // No network, no external entities: the text is data from a file; errors go to the result only.
  xmlDocPtr parsed = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!parsed) return false;
  xmlFreeDoc(static_cast<xmlDocPtr>(fDocument));
  fDocument = parsed;
  return true;
}

void TXmlDocument::AppendProcessingInstruction(std::string_view target, std::string_view data) {
  auto* document = static_cast<xmlDocPtr>(fDocument);
  xmlNodePtr instruction = xmlNewDocPI(document, X(std::string(target)), X(std::string(data)));
  xmlAddChild(reinterpret_cast<xmlNodePtr>(document), instruction);
}

TXmlElement TXmlDocument::AppendRootElement(std::string_view qualifiedName, std::string_view uri) {
  auto* document = static_cast<xmlDocPtr>(fDocument);
  const auto [prefix, local] = SplitName(qualifiedName);
  xmlNodePtr element = xmlNewDocNode(document, nullptr, X(local), nullptr);
  xmlNsPtr ns = xmlNewNs(element, X(std::string(uri)), prefix.empty() ? nullptr : X(prefix));
  xmlSetNs(element, ns);
  xmlAddChild(reinterpret_cast<xmlNodePtr>(document), element);
  return TXmlElement(element);
}

TXmlElement TXmlDocument::Root() const { return TXmlElement(xmlDocGetRootElement(static_cast<xmlDocPtr>(fDocument))); }

std::vector<TXmlElement> TXmlDocument::SelectNodes(std::string_view xpath, TXmlElement context) const {
  std::vector<TXmlElement> nodes;
  auto* document = static_cast<xmlDocPtr>(fDocument);
  if (!fXPathContext) {
    fXPathContext = xmlXPathNewContext(document);
    if (!fXPathContext) return nodes;
    for (const auto& [prefix, uri] : fNamespaces)
      xmlXPathRegisterNs(static_cast<xmlXPathContextPtr>(fXPathContext), X(prefix), X(uri));
  }
  auto* xpathContext = static_cast<xmlXPathContextPtr>(fXPathContext);
  // The document may have been replaced (Clear, Parse) since the context was made.
  xpathContext->doc = document;
  xpathContext->node = context.IsNull() ? reinterpret_cast<xmlNodePtr>(document) : static_cast<xmlNodePtr>(context.fNode);
  xmlXPathObjectPtr result = xmlXPathEvalExpression(X(std::string(xpath)), xpathContext);
  if (result && result->type == XPATH_NODESET && result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i)
      if (result->nodesetval->nodeTab[i]->type == XML_ELEMENT_NODE) nodes.push_back(TXmlElement(result->nodesetval->nodeTab[i]));
  }
  xmlXPathFreeObject(result);
  return nodes;
}

TXmlElement TXmlDocument::SelectSingleNode(std::string_view xpath, TXmlElement context) const {
  const std::vector<TXmlElement> nodes = SelectNodes(xpath, context);
  return nodes.empty() ? TXmlElement() : nodes.front();
}

std::string TXmlDocument::Serialize() const {
  std::string text;
  xmlBufferPtr buffer = xmlBufferCreate();
  auto* document = static_cast<xmlDocPtr>(fDocument);
  for (xmlNodePtr node = document->children; node; node = node->next) {
    xmlBufferEmpty(buffer);
    xmlNodeDump(buffer, document, node, 0, 1);
    text.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<std::size_t>(xmlBufferLength(buffer)));
    text += '\n';
  }
  xmlBufferFree(buffer);
  return text;
}

}  // namespace pvx
