#include "platform/xml/xml_library.h"

#include <string>

#include "platform/os/shared_library.h"

namespace pvx {

namespace {

TXmlLibrary Load() try {
  const TSharedLibrary library("libxml2.so.2");
  TXmlLibrary xml;
  library.Bind("xmlNewDoc", xml.NewDoc);
  library.Bind("xmlFreeDoc", xml.FreeDoc);
  library.Bind("xmlReadMemory", xml.ReadMemory);
  library.Bind("xmlDocGetRootElement", xml.DocGetRootElement);
  library.Bind("xmlNewDocNode", xml.NewDocNode);
  library.Bind("xmlNewDocPI", xml.NewDocPI);
  library.Bind("xmlNewChild", xml.NewChild);
  library.Bind("xmlAddChild", xml.AddChild);
  library.Bind("xmlUnlinkNode", xml.UnlinkNode);
  library.Bind("xmlFreeNode", xml.FreeNode);
  library.Bind("xmlNodeGetContent", xml.NodeGetContent);
  library.Bind("xmlNodeAddContentLen", xml.NodeAddContentLen);
  library.Bind("xmlNewNs", xml.NewNs);
  library.Bind("xmlSetNs", xml.SetNs);
  library.Bind("xmlSearchNs", xml.SearchNs);
  library.Bind("xmlSetProp", xml.SetProp);
  library.Bind("xmlSetNsProp", xml.SetNsProp);
  library.Bind("xmlXPathNewContext", xml.XPathNewContext);
  library.Bind("xmlXPathFreeContext", xml.XPathFreeContext);
  library.Bind("xmlXPathRegisterNs", xml.XPathRegisterNs);
  library.Bind("xmlXPathEvalExpression", xml.XPathEvalExpression);
  library.Bind("xmlXPathFreeObject", xml.XPathFreeObject);
  library.Bind("xmlBufferCreate", xml.BufferCreate);
  library.Bind("xmlBufferEmpty", xml.BufferEmpty);
  library.Bind("xmlBufferContent", xml.BufferContent);
  library.Bind("xmlBufferLength", xml.BufferLength);
  library.Bind("xmlBufferFree", xml.BufferFree);
  library.Bind("xmlNodeDump", xml.NodeDump);
  library.Bind("xmlFree", xml.Free);
  // libxml2 sets up its locks here, once, before two threads can use it (the workbench loads its preview's
  // document on a thread of its own beside the window's); the caller's static initialiser runs this once.
  decltype(&::xmlInitParser) initParser = nullptr;
  library.Bind("xmlInitParser", initParser);
  initParser();
  return xml;
} catch (const ESharedLibrary& error) {
  throw EXmlLibraryError(std::string("XML metadata needs the XML library. ") + error.what());
}

}  // namespace

const TXmlLibrary& XmlLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TXmlLibrary xml = Load();
  return xml;
}

}  // namespace pvx
