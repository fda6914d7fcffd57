// The XMP metadata packet of a document's /Metadata stream: loaded, one property changed, written back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace pvx {

class TParvixXMP {
public:
  TParvixXMP();

  void Reset();
  // An empty packet: dc:format "application/pdf" and eight empty properties.
  void NewPacket();
  // Loads a packet (UTF-8); empty bytes make a new packet. False, with an empty document, when the bytes are
  // not well-formed XML.
  bool LoadPacket(std::string_view bytes);
  // The packet with its padding, UTF-8; empty when there is nothing to write.
  std::string SavePacket() const;

  void SetTitle(const std::u16string& text);
  void SetAuthor(const std::u16string& text);
  void SetSubject(const std::u16string& text);
  void SetKeywords(const std::u16string& text);
  void SetCreator(const std::u16string& text);
  void SetProducer(const std::u16string& text);
  // A PDF date ("D:...") is written in the XMP date form; other text as it is.
  void SetCreateDate(const std::u16string& text);
  void SetModifyDate(const std::u16string& text);

  void SetDCProperty(std::string_view name, const std::u16string& value);
  void SetXMPProperty(std::string_view name, const std::u16string& value);
  void SetPDFProperty(std::string_view name, const std::u16string& value);
  // The rdf:Description that declares the namespace (the last one when several do).
  TXmlElement FindDescription(std::string_view uri) const;

  // A PDF date in the XMP (ISO 8601) form: D:YYYYMMDDHHmmSS+HH'mm' gives YYYY-MM-DDTHH:mm:SS+HH:mm.
  static std::string PDFDateToXMP(std::string_view date);

private:
  enum TProperty { kTitle, kCreator, kDescription, kKeywords, kCreatorTool, kProducer, kCreateDate, kModifyDate, kCount };
  void SetProperty(std::string_view prefix, std::string_view uri, std::string_view name, const std::u16string& value);
  void Set(TProperty property, const std::u16string& text);
  void WriteAllProperties();

  std::unique_ptr<TXmlDocument> fDocument;
  std::u16string fLast[kCount];
};

}  // namespace pvx
