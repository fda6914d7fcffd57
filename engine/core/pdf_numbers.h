// Number texts: PDF numbers in and out, integer conversions and the few number and date patterns the engine
// formats. Every text uses "." as the decimal separator whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

// Days since 1899-12-30, the time of day as the fraction.
using TDateTime = double;

// The value of a PDF number text; 0 when IsNumberText rejects it. Fraction digits beyond the ninth are
// dropped, not rounded.
double PDFTextToFloat(std::string_view text);
// True when the text, trimmed of bytes up to 32, holds only "0123456789.-", at most one "." and no "-"
// after its first character. An empty text passes.
bool IsNumberText(std::string_view text);
// The value with at most decimals fraction digits (rounded half away from zero), trailing zeros and a
// bare point dropped, never "-0"; NaN and infinities give "0".
std::string FloatToPDFText(std::int32_t decimals, double value);

// Decimal digits left-padded with "0" to width; a negative value gives width zeros.
std::string IntToPaddedText(std::int32_t value, std::int32_t width);
// Decimal text with an optional sign, or hexadecimal after "$" (up to 8 digits, taken as two's complement).
// Throws std::invalid_argument on any other text and on overflow.
std::int32_t TextToInt(std::string_view text);
std::int32_t TextToIntDef(std::string_view text, std::int32_t defaultValue);
std::int64_t TextToInt64Def(std::string_view text, std::int64_t defaultValue);
std::string IntToText(std::int32_t value);
// Upper-case hexadecimal of the value's 32 bits, zero-padded to at least digits.
std::string IntToHexText(std::int32_t value, std::int32_t digits);

// General number text: up to 15 significant digits, fixed notation for exponents -5 < e < 15, otherwise
// mantissa and exponent ("1.5E20", "1E-7"). NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToText(double value);
// The value through a pattern of digit placeholders: "0"s before the point set the least count of integer
// digits; after the point each "0" is a fraction digit always written and each "#" one written when not a
// trailing zero ("0.##", "000.0"). Other pattern characters have no meaning here. At least one integer
// digit is written; rounding is half away from zero; NaN and infinities format as 0.
std::string FormatFloatText(std::string_view pattern, double value);
// The date-time through a pattern: "yyyy" year, "mm" month, "dd" day, "hh" hour, "nn" minute, "ss" second,
// each zero-padded, and "mm" as the minute when it follows "hh" ("hhmmss", "hh:mm"); every other character
// is copied. Empty when the date-time lies outside years 1-9999.
std::string FormatDateTimeText(std::string_view pattern, TDateTime dateTime);

}  // namespace pvx
