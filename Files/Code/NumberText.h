#pragma once
// The number grammar of script texts: white space around, hexadecimal "0x" integers, the
// Infinity words and decimal numbers read by strtod in the C locale.
#include <cstdint>
#include <string>

struct RValue;

// The payload a failed text conversion leaves (a NaN); the argument readers test for it.
constexpr uint64_t NUMBER_TEXT_NAN_BITS = 0x7FFFFFFFFFFFFFFFull;

// Number-text white space: code points 9-13, 32, 0xA0, 0x2028, and above 0xA0 the general
// categories Zs, Zl, Zp, Cc, Cf, Cs, Co and Mc.
bool NumberText_IsWhitespace(uint32_t codePoint);

// Reads `text` (UTF-8, may be null) as a number into `result`, whose old content must already
// be released. Empty or blank text gives 0; "0x" hexadecimal gives a real when it fits a
// signed 32-bit integer and `hexAsInt64` is false, else an int64; anything but white space
// after the number gives a real with payload NUMBER_TEXT_NAN_BITS.
void NumberText_Parse(RValue* result, const char* text, bool hexAsInt64);

// strtod in the C locale, whatever the process locale is.
double NumberText_strtod(const char* text, char** end);

// `format` (a fixed text with one "%.*f", "%.*e" or "%.*g" conversion) applied to `precision` and
// `value` in the "C" locale, whatever the process locale; the whole text, however long.
std::string NumberText_Format(const char* format, int precision, double value);
// The same with a field width: `format` holds one "%*.*f", "%*.*e" or "%*.*g" conversion.
std::string NumberText_Format(const char* format, int width, int precision, double value);
