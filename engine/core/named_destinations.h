// The named destinations of a file read by direct access: the /Dests name tree of the catalogue's /Names
// (names are strings) and the catalogue's older /Dests dictionary (names are name objects).
#pragma once

#include <map>
#include <string>

namespace pvx {

class TPDFDictionary;
class TPDFObject;
class TSmartPDFDocument;

// Destinations by name, each as the text of its value (a reference or a direct array or dictionary).
using TDestinations = std::map<std::string, std::string>;

struct TNamedDestinations {
  TDestinations Strings;  // the /Dests name tree of /Names
  TDestinations Names;    // the catalogue's /Dests dictionary
};

TNamedDestinations CollectDestinations(TSmartPDFDocument& document);

// The catalogue's /Names dictionary, or nullptr.
TPDFDictionary* NamesDictionary(TSmartPDFDocument& document);

// The /Dests name tree becomes one leaf holding these destinations (values of the catalogue's structure),
// in the catalogue's /Names dictionary, made when there is none; the objects changed are registered.
void SetDestinationTree(TSmartPDFDocument& document, const std::map<std::string, TPDFObject*>& destinations);

}  // namespace pvx
