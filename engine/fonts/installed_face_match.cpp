// Choosing an installed face for a font without a program, and recognising the names of the 14 standard fonts.
#include "engine/fonts/installed_face_match.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "engine/core/standard_font_tables.h"
#include "engine/core/text_routines.h"

namespace pvx {

namespace {

constexpr std::array<std::string_view, kStandardFontCount> kStandardGroupFaces = {
    "CourierNew",   "CourierNew,Bold",   "CourierNew,BoldItalic",   "CourierNew,Italic",
    "Arial",        "Arial,Bold",        "Arial,BoldItalic",        "Arial,Italic",
    "TimesNewRoman", "TimesNewRoman,Bold", "TimesNewRoman,Italic", "TimesNewRoman,BoldItalic",
    "Symbol",       "ZapfDingbats"};

// In the order they are replaced.
constexpr std::pair<std::string_view, std::string_view> kStyleWords[] = {
    {"-BoldItalic", ",BoldItalic"}, {"-BoldOblique", ",BoldItalic"}, {"-Bold", ",Bold"},
    {"-Italic", ",Italic"},         {"-Oblique", ",Italic"},         {",Bold,Bold", ",Bold"}};

// Font descriptor flags.
constexpr std::int32_t kFlagFixedPitch = 1;
constexpr std::int32_t kFlagSerif = 2;
constexpr std::int32_t kFlagItalic = 0x40;
constexpr std::int32_t kFlagForceBold = 0x40000;

// The installed families that draw a standard face when no face carries its own name, as on systems without
// the Windows core fonts: the metric-compatible ones, so that the standard widths fit the glyphs, and last the
// face's own family name, for the system's font substitution to resolve.
using TStandInFamilies = std::array<std::string_view, 3>;
// Courier's strokes are thin: the URW clone draws it closer than Liberation Mono.
constexpr TStandInFamilies kMonospaceFamilies = {"Nimbus Mono PS", "Liberation Mono", "Courier New"};
constexpr TStandInFamilies kSansFamilies = {"Liberation Sans", "Nimbus Sans", "Arial"};
// Adobe's Times and Helvetica are drawn by URW's clones (Helvetica's obliques, for one, are its upright glyphs
// slanted about the baseline, while Arial's italics are drawn apart and sit further left), Windows' Times New
// Roman and Arial by Liberation's, as other readers draw them.
constexpr TStandInFamilies kURWSansFamilies = {"Nimbus Sans", "Liberation Sans", "Arial"};
constexpr TStandInFamilies kSerifFamilies = {"Liberation Serif", "Nimbus Roman", "Times New Roman"};
constexpr TStandInFamilies kURWSerifFamilies = {"Nimbus Roman", "Liberation Serif", "Times New Roman"};
// Symbol's clone has every glyph of its encoding (the serif text faces lack the mathematical ones, such as
// "universal" and "existential"); its glyphs are looked up by Unicode.
constexpr TStandInFamilies kSymbolFamilies = {"Standard Symbols PS", "Liberation Serif", "Symbol"};
constexpr std::pair<std::string_view, const TStandInFamilies*> kStandIns[] = {
    {"CourierNew", &kMonospaceFamilies},
    {"Arial", &kSansFamilies},
    {"TimesNewRoman", &kSerifFamilies},
    {"Symbol", &kSymbolFamilies}};

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (const char c : text)
    if (c != ' ') result += c;
  return result;
}

// The family that stands in for a standard face (without style) that is not installed under its name; empty
// for other names. The face may be given by its installed family name, blanks and all ("Times New Roman").
std::string_view StandInFamily(std::string_view face, bool adobeFace, const TParvixStringList& installedFaces) {
  const std::string compact = WithoutBlanks(face);
  for (auto [standard, families] : kStandIns) {
    if (standard != compact) continue;
    if (adobeFace && families == &kSansFamilies) families = &kURWSansFamilies;
    if (adobeFace && families == &kSerifFamilies) families = &kURWSerifFamilies;
    for (const std::string_view family : *families)
      if (installedFaces.IndexOf(family) >= 0) return family;
    return families->back();
  }
  return {};
}

bool RemoveSuffix(std::string& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.resize(text.size() - suffix.size());
  return true;
}

}  // namespace

std::int32_t StandardAliasGroup(std::string_view name) {
  if (name.empty()) return 0;
  const std::string pattern = std::string(name) + "*";
  std::int32_t group = 0;
  for (std::int32_t g = 1; g <= kStandardFontCount; ++g)
    if (kStandardFontAliases[static_cast<std::size_t>(g - 1)].find(pattern) != std::string_view::npos) group = g;
  return group;
}

bool IsAdobeFace(std::string_view name) {
  constexpr std::int32_t kHelvetica = 5;
  constexpr std::int32_t kTimesBoldItalic = 12;
  const std::int32_t group = StandardAliasGroup(name);
  return (name.starts_with("Helvetica") || (name.starts_with("Times") && !name.starts_with("TimesNewRoman"))) &&
         group >= kHelvetica && group <= kTimesBoldItalic;
}

std::string_view StandardGroupFace(std::int32_t group) {
  return group >= 1 && group <= kStandardFontCount ? kStandardGroupFaces[static_cast<std::size_t>(group - 1)]
                                                   : std::string_view();
}

void MatchInstalledFont(std::string_view faceName, std::int32_t flags, const TParvixStringList& installedFaces,
                        bool adobeFace, TFont& font) {
  std::string name(faceName);
  RemoveSuffix(name, "MT");
  if (const std::size_t mt = name.find("MT-"); mt != std::string::npos) name.erase(mt, 3);
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    name.erase(0, 7);
  if (const std::size_t plus = name.find('+'); plus != std::string::npos) name.resize(plus);
  // Aliases such as "Times-Bold" are known before their style words are rewritten, others only after.
  std::int32_t group = StandardAliasGroup(name);
  for (const auto& [from, to] : kStyleWords) name = ReplaceText(name, from, to, kReplaceAll);
  if (group == 0) group = StandardAliasGroup(name);
  if (group != 0) name = StandardGroupFace(group);

  TFontStyle style;
  if (RemoveSuffix(name, ",Bold")) style.Bold = true;
  if (RemoveSuffix(name, ",Italic")) style.Italic = true;
  if (RemoveSuffix(name, ",BoldItalic")) style = {true, true};

  if (!name.empty()) {
    const auto candidates = [&](const auto& test) {
      for (std::int32_t i = 0; i < installedFaces.Count(); ++i) {
        const std::string& face = installedFaces.Get(i);
        if (!face.empty() && face[0] == name[0] && test(face, WithoutBlanks(face))) return true;
      }
      return false;
    };
    if ((style.Bold || style.Italic) && candidates([&](const std::string& face, const std::string& compact) {
          if ((style.Bold && compact == name + "Bold") || (style.Italic && compact == name + "Italic")) {
            font.Name = face;
            font.Style = style;
            return true;
          }
          return false;
        }))
      return;
    if (candidates([&](const std::string& face, const std::string& compact) {
          if (face == name || compact == name) {
            font.Name = face;
            font.Style = style;
            return true;
          }
          if (face + "Italic" == name) {
            font.Name = face;
            font.Style = {style.Bold, true};
            return true;
          }
          return false;
        }))
      return;
  }
  if (const std::string_view family = StandInFamily(name, adobeFace, installedFaces); !family.empty()) {
    font.Name = family;
    font.Style = style;
    return;
  }
  font.Name = "Arial";
  if (flags & kFlagFixedPitch) font.Name = "Courier";
  if (flags & kFlagSerif) font.Name = "Times New Roman";
  // The style the name asked for holds even when no installed face carries the name.
  font.Style = style;
  if (flags & kFlagItalic) font.Style.Italic = true;
  if (flags & kFlagForceBold) font.Style.Bold = true;
}

}  // namespace pvx
