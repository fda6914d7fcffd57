#include "engine/core/xmp_metadata.h"

#include "engine/core/text_strings.h"

namespace pvx {

namespace {

constexpr std::string_view kMetaNamespace = "adobe:ns:meta/";
constexpr std::string_view kRDFNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kDCNamespace = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kXMPNamespace = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view kPDFNamespace = "http://ns.adobe.com/pdf/1.3/";
// The packet header carries the byte-order mark U+FEFF in its begin attribute, as XMP requires.
constexpr std::string_view kPacketHeader = "begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"";
constexpr std::string_view kPacketTrailer = "end=\"w\"";

}  // namespace

TParvixXMP::TParvixXMP() {
  Reset();
  NewPacket();
}

void TParvixXMP::Reset() {
  for (std::u16string& value : fLast) value.clear();
  fDocument = std::make_unique<TXmlDocument>();
  fDocument->SetSelectionNamespaces({{"x", std::string(kMetaNamespace)},
                                     {"rdf", std::string(kRDFNamespace)},
                                     {"xmp", std::string(kXMPNamespace)},
                                     {"dc", std::string(kDCNamespace)},
                                     {"pdf", std::string(kPDFNamespace)}});
}

void TParvixXMP::NewPacket() {
  Reset();
  fDocument->AppendProcessingInstruction("xpacket", kPacketHeader);
  TXmlElement meta = fDocument->AppendRootElement("x:xmpmeta", kMetaNamespace);
  meta.AppendElement("rdf:RDF", kRDFNamespace);
  fDocument->AppendProcessingInstruction("xpacket", kPacketTrailer);
  WriteAllProperties();
}

void TParvixXMP::WriteAllProperties() {
  SetDCProperty("format", u"application/pdf");
  SetDCProperty("creator", fLast[kCreator]);
  SetDCProperty("description", fLast[kDescription]);
  SetDCProperty("title", fLast[kTitle]);
  SetXMPProperty("CreatorTool", fLast[kCreatorTool]);
  SetXMPProperty("CreateDate", fLast[kCreateDate]);
  SetXMPProperty("ModifyDate", fLast[kModifyDate]);
  SetPDFProperty("Keywords", fLast[kKeywords]);
  SetPDFProperty("Producer", fLast[kProducer]);
}

bool TParvixXMP::LoadPacket(std::string_view bytes) {
  Reset();
  if (bytes.empty()) {
    NewPacket();
    return true;
  }
  if (!fDocument->Parse(bytes)) return false;
  TXmlElement meta = fDocument->SelectSingleNode("/x:xmpmeta");
  if (meta.IsNull()) {
    NewPacket();
    return true;
  }
  if (fDocument->SelectSingleNode("/x:xmpmeta/rdf:RDF").IsNull()) meta.AppendElement("rdf:RDF", kRDFNamespace);
  const TXmlElement creator = fDocument->SelectSingleNode("/x:xmpmeta/rdf:RDF/rdf:Description/dc:creator/rdf:Bag/rdf:li");
  if (!creator.IsNull()) fLast[kCreator] = UTF8ToWide(creator.FirstChildText());
  return true;
}

std::string TParvixXMP::SavePacket() const {
  if (fDocument->Root().IsNull()) return {};
  std::string packet = fDocument->Serialize();
  const std::size_t trailer = packet.rfind("<?xpacket end=");
  if (trailer != std::string::npos && trailer > 0) packet.insert(trailer, std::string(1023, ' ') + "\n");
  return packet;
}

TXmlElement TParvixXMP::FindDescription(std::string_view uri) const {
  TXmlElement found;
  for (const TXmlElement& description : fDocument->SelectNodes("/x:xmpmeta/rdf:RDF/rdf:Description"))
    for (const auto& [prefix, declared] : description.NamespaceDeclarations())
      if (!prefix.empty() && declared == uri) found = description;
  return found;
}

void TParvixXMP::SetProperty(std::string_view prefix, std::string_view uri, std::string_view name,
                             const std::u16string& value) {
  TXmlElement rdf = fDocument->SelectSingleNode("/x:xmpmeta/rdf:RDF");
  if (rdf.IsNull()) return;
  TXmlElement description = FindDescription(uri);
  std::string used(prefix);
  if (description.IsNull()) {
    description = rdf.AppendElement("rdf:Description");
    description.DeclareNamespace(prefix, uri);
  } else {
    // The packet may bind the namespace to a prefix of its own.
    for (const auto& [declaredPrefix, declared] : description.NamespaceDeclarations())
      if (declared == uri) used = declaredPrefix;
  }
  const std::string qualified = used + ":" + std::string(name);
  TXmlElement old = fDocument->SelectSingleNode(std::string(prefix) + ":" + std::string(name), description);
  old.Remove();

  const std::string text = WideToUTF8(value);
  TXmlElement property = description.AppendElement(qualified);
  if (uri == kDCNamespace && name == "creator") {
    property.AppendElement("rdf:Bag").AppendElement("rdf:li").AppendText(text);
  } else if (uri == kDCNamespace && (name == "description" || name == "title")) {
    TXmlElement item = property.AppendElement("rdf:Alt").AppendElement("rdf:li");
    item.SetAttribute("xml:lang", "x-default");
    item.AppendText(text);
  } else {
    property.AppendText(text);
  }
}

void TParvixXMP::SetDCProperty(std::string_view name, const std::u16string& value) {
  SetProperty("dc", kDCNamespace, name, value);
}
void TParvixXMP::SetXMPProperty(std::string_view name, const std::u16string& value) {
  SetProperty("xmp", kXMPNamespace, name, value);
}
void TParvixXMP::SetPDFProperty(std::string_view name, const std::u16string& value) {
  SetProperty("pdf", kPDFNamespace, name, value);
}

void TParvixXMP::Set(TProperty property, const std::u16string& text) {
  if (text == fLast[property]) return;
  fLast[property] = text;
  switch (property) {
    case kTitle: SetDCProperty("title", text); break;
    case kCreator: SetDCProperty("creator", text); break;
    case kDescription: SetDCProperty("description", text); break;
    case kKeywords: SetPDFProperty("Keywords", text); break;
    case kCreatorTool: SetXMPProperty("CreatorTool", text); break;
    case kProducer: SetPDFProperty("Producer", text); break;
    case kCreateDate: SetXMPProperty("CreateDate", text); break;
    case kModifyDate: SetXMPProperty("ModifyDate", text); break;
    case kCount: break;
  }
}

void TParvixXMP::SetTitle(const std::u16string& text) { Set(kTitle, text); }
void TParvixXMP::SetAuthor(const std::u16string& text) { Set(kCreator, text); }
void TParvixXMP::SetSubject(const std::u16string& text) { Set(kDescription, text); }
void TParvixXMP::SetKeywords(const std::u16string& text) { Set(kKeywords, text); }
void TParvixXMP::SetCreator(const std::u16string& text) { Set(kCreatorTool, text); }
void TParvixXMP::SetProducer(const std::u16string& text) { Set(kProducer, text); }
void TParvixXMP::SetCreateDate(const std::u16string& text) { Set(kCreateDate, UTF8ToWide(PDFDateToXMP(WideToUTF8(text)))); }
void TParvixXMP::SetModifyDate(const std::u16string& text) { Set(kModifyDate, UTF8ToWide(PDFDateToXMP(WideToUTF8(text)))); }

std::string TParvixXMP::PDFDateToXMP(std::string_view date) {
  if (!date.starts_with("D:")) return std::string(date);
  // D:YYYY[MM[DD[HH[mm[SS]]]]][Z|+HH'mm'|-HH'mm']: every part after the year is optional.
  std::string_view rest = date.substr(2);
  auto digits = [&rest](std::size_t count) {
    std::size_t n = 0;
    while (n < count && n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n != count) return std::string();
    std::string part(rest.substr(0, count));
    rest.remove_prefix(count);
    return part;
  };
  std::string result = digits(4);
  if (result.empty()) return std::string(date);
  const char* separators[] = {"-", "-", "T", ":", ":"};
  for (const char* separator : separators) {
    const std::string part = digits(2);
    if (part.empty()) break;
    result += separator + part;
  }
  if (!rest.empty() && (rest[0] == 'Z' || rest[0] == '+' || rest[0] == '-') && result.find('T') != std::string::npos) {
    const char sign = rest[0];
    rest.remove_prefix(1);
    if (sign == 'Z') return result + "Z";
    const std::string hours = digits(2);
    if (hours.empty()) return result;
    if (!rest.empty() && rest[0] == '\'') rest.remove_prefix(1);
    std::string minutes = digits(2);
    result += sign + hours + ":" + (minutes.empty() ? "00" : minutes);
  }
  return result;
}

}  // namespace pvx
