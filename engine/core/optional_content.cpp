#include "engine/core/optional_content.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pvx {

namespace {

using TReferenceKey = std::pair<std::int32_t, std::int32_t>;

// The default configuration (/D of the catalogue's OCProperties): the base state and the groups listed in the
// one of /ON and /OFF that departs from it.
struct TDefaultConfiguration {
  bool Present = false;
  bool BaseOn = true;
  std::set<TReferenceKey> Listed;

  bool Visible(const TPDFIndRef* group) const {
    if (!Present || !group) return false;
    return BaseOn != (Listed.count({group->ObjectNumber(), group->Generation()}) != 0);
  }
};

TDefaultConfiguration DefaultConfiguration(const TPDFDictionary* properties, const TPDFObjectLookupEvent& lookup) {
  TDefaultConfiguration result;
  const TPDFDictionary* configuration =
      properties ? pdf_cast<TPDFDictionary>(LookupObject(properties->GetValue("D"), lookup)) : nullptr;
  if (!configuration) return result;
  result.Present = true;
  const TPDFName* baseState = pdf_cast<TPDFName>(LookupObject(configuration->GetValue("BaseState"), lookup));
  result.BaseOn = !baseState || baseState->GetValue() != "OFF";
  const TPDFArray* list =
      pdf_cast<TPDFArray>(LookupObject(configuration->GetValue(result.BaseOn ? "OFF" : "ON"), lookup));
  for (std::int32_t i = 0; list && i < list->Count(); ++i)
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(list->GetItem(i)))
      result.Listed.emplace(reference->ObjectNumber(), reference->Generation());
  return result;
}

const TPDFDictionary* Properties(const TPDFDictionary& catalog, const TPDFObjectLookupEvent& lookup) {
  return pdf_cast<TPDFDictionary>(LookupObject(catalog.GetValue("OCProperties"), lookup));
}

}  // namespace

bool SameReference(const TPDFIndRef* a, const TPDFIndRef* b) {
  return a && b && a->ObjectNumber() == b->ObjectNumber() && a->Generation() == b->Generation();
}

void DefaultOCGStates(const TPDFDictionary& catalog, const TPDFObjectLookupEvent& lookup, TPVXOCGStateList& states) {
  states.clear();
  const TPDFDictionary* properties = Properties(catalog, lookup);
  const TPDFArray* groups = properties ? pdf_cast<TPDFArray>(LookupObject(properties->GetValue("OCGs"), lookup)) : nullptr;
  if (!groups) return;
  const TDefaultConfiguration configuration = DefaultConfiguration(properties, lookup);
  for (std::int32_t i = 0; i < groups->Count(); ++i) {
    TPDFIndRef* group = pdf_cast<TPDFIndRef>(groups->GetItem(i));
    states.push_back({group, configuration.Visible(group)});
  }
}

bool DefaultGroupVisible(const TPDFDictionary& catalog, const TPDFIndRef* group, const TPDFObjectLookupEvent& lookup) {
  return DefaultConfiguration(Properties(catalog, lookup), lookup).Visible(group);
}

bool GroupVisible(const TPVXOCGStateList& states, const TPDFIndRef* group) {
  for (const TPVXOCGState& state : states)
    if (SameReference(state.OCG, group) && !state.Visible) return false;
  return true;
}

bool OCMDVisible(const TPVXOCGStateList& states, const TPDFDictionary& membership, const TPDFObjectLookupEvent& lookup) {
  std::vector<const TPDFIndRef*> groups;
  const auto addGroup = [&lookup, &groups](TPDFObject* item) {
    TPDFIndRef* reference = pdf_cast<TPDFIndRef>(item);
    if (reference && pdf_cast<TPDFDictionary>(LookupObject(reference, lookup))) groups.push_back(reference);
  };
  TPDFObject* ocgs = membership.GetValue("OCGs");
  if (pdf_cast<TPDFIndRef>(ocgs) && pdf_cast<TPDFDictionary>(LookupObject(ocgs, lookup))) {
    groups.push_back(pdf_cast<TPDFIndRef>(ocgs));
  } else if (TPDFArray* array = pdf_cast<TPDFArray>(LookupObject(ocgs, lookup))) {
    for (std::int32_t i = 0; i < array->Count(); ++i) addGroup(array->GetItem(i));
  }
  const TPDFName* policyName = pdf_cast<TPDFName>(LookupObject(membership.GetValue("P"), lookup));
  const std::string policy = policyName ? policyName->GetValue() : "AnyOn";
  std::size_t on = 0;
  for (const TPDFIndRef* group : groups)
    if (GroupVisible(states, group)) ++on;
  if (policy == "AllOn") return on == groups.size();
  if (policy == "AnyOn") return on > 0;
  if (policy == "AllOff") return on == 0;
  if (policy == "AnyOff") return on < groups.size();
  return false;
}

bool OptionalContentVisible(const TPVXOCGStateList& states, TPDFObject* oc, const TPDFObjectLookupEvent& lookup) {
  TPDFIndRef* reference = pdf_cast<TPDFIndRef>(oc);
  const TPDFDictionary* dictionary = reference ? pdf_cast<TPDFDictionary>(LookupObject(reference, lookup)) : nullptr;
  if (!dictionary) return true;
  const std::string type = dictionary->GetTypeName();
  if (type == "OCG") return GroupVisible(states, reference);
  if (type == "OCMD") return OCMDVisible(states, *dictionary, lookup);
  return true;
}

}  // namespace pvx
