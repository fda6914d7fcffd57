// The parts of font loading that stand on their own: choosing an installed face for a font without a
// program, and recognising the names of the 14 standard fonts. Loading a font dictionary itself is a member of
// the font collection (font_collection.h) and lives in font_loader.cpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/string_list.h"
#include "platform/fonts/font.h"

namespace pvx {

// The standard font (1..14, numbered as in standard_font_tables.h) whose alias list holds name followed by
// "*" anywhere, the last one when several do; 0 when none does or name is empty.
std::int32_t StandardAliasGroup(std::string_view name);
// The face that stands in for standard font group (1..14), such as "Arial,Bold"; empty for other numbers.
std::string_view StandardGroupFace(std::int32_t group);
// The name is one of Adobe's Times or Helvetica faces ("Times-Roman", "Helvetica,BoldItalic"), not Windows'
// Times New Roman or Arial that share their metrics but not their design.
bool IsAdobeFace(std::string_view name);

// Picks the installed face for a font without a program and sets font's name and style: the face name loses
// its "MT", its subset tag and anything after a "+", style words become ",Bold" and ",Italic", a standard
// font's alias becomes that font's face, and the sorted installed faces are searched for the name with its
// style. A standard face not installed under its name gets an installed metric-compatible family (Liberation
// or URW; URW first for adobeFace), or its own family name with blanks for the system to substitute. Any
// other name without a match gets "Arial", or "Courier" (flags bit 1) or "Times New Roman" (flags bit 2), with
// the style of the name, italic for flags bit 0x40 and bold for flags bit 0x40000.
void MatchInstalledFont(std::string_view faceName, std::int32_t flags, const TParvixStringList& installedFaces,
                        bool adobeFace, TFont& font);

}  // namespace pvx
