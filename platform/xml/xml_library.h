// libxml2, bound when the first XML document is made rather than when a program starts: with the Unicode
// libraries it brings it is a large part of every process start, and only the XMP metadata code uses it.
// Only its headers (types and constants) are used at build time.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <stdexcept>

namespace pvx {

class EXmlLibraryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The entry points of libxml2 that the XML document layer uses, with their declared types.
struct TXmlLibrary {
  decltype(&::xmlNewDoc) NewDoc = nullptr;
  decltype(&::xmlFreeDoc) FreeDoc = nullptr;
  decltype(&::xmlReadMemory) ReadMemory = nullptr;
  decltype(&::xmlDocGetRootElement) DocGetRootElement = nullptr;
  decltype(&::xmlNewDocNode) NewDocNode = nullptr;
  decltype(&::xmlNewDocPI) NewDocPI = nullptr;
  decltype(&::xmlNewChild) NewChild = nullptr;
  decltype(&::xmlAddChild) AddChild = nullptr;
  decltype(&::xmlUnlinkNode) UnlinkNode = nullptr;
  decltype(&::xmlFreeNode) FreeNode = nullptr;
  decltype(&::xmlNodeGetContent) NodeGetContent = nullptr;
  decltype(&::xmlNodeAddContentLen) NodeAddContentLen = nullptr;
  decltype(&::xmlNewNs) NewNs = nullptr;
  decltype(&::xmlSetNs) SetNs = nullptr;
  decltype(&::xmlSearchNs) SearchNs = nullptr;
  decltype(&::xmlSetProp) SetProp = nullptr;
  decltype(&::xmlSetNsProp) SetNsProp = nullptr;
  decltype(&::xmlXPathNewContext) XPathNewContext = nullptr;
  decltype(&::xmlXPathFreeContext) XPathFreeContext = nullptr;
  decltype(&::xmlXPathRegisterNs) XPathRegisterNs = nullptr;
  decltype(&::xmlXPathEvalExpression) XPathEvalExpression = nullptr;
  decltype(&::xmlXPathFreeObject) XPathFreeObject = nullptr;
  decltype(&::xmlBufferCreate) BufferCreate = nullptr;
  decltype(&::xmlBufferEmpty) BufferEmpty = nullptr;
  decltype(&::xmlBufferContent) BufferContent = nullptr;
  decltype(&::xmlBufferLength) BufferLength = nullptr;
  decltype(&::xmlBufferFree) BufferFree = nullptr;
  decltype(&::xmlNodeDump) NodeDump = nullptr;
  // The library's deallocator is a variable it exports, not a function.
  xmlFreeFunc* Free = nullptr;
};

// The library, loaded on the first call and kept for the life of the process. Throws EXmlLibraryError when
// libxml2.so.2 cannot be loaded or lacks one of the entry points.
const TXmlLibrary& XmlLibrary();

}  // namespace pvx
