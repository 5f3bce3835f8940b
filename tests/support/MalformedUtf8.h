#pragma once
// Texts whose bytes are not well-formed UTF-8, with the characters the lead-byte rule reads in
// them (0xF8-0xFF and the stray 0xA0-0xBF lead three bytes, the stray 0x80-0x9F two; a character
// the terminator cuts ends the text).
#include <string_view>
#include <vector>

struct MalformedText
{
    const char* what;
    std::string_view bytes;
    std::vector<unsigned> characters;
};

inline const std::vector<MalformedText>& MalformedTexts()
{
    static const std::vector<MalformedText> texts = {
        {"continuation bytes first", "\xa9zzq", {0x9EBA, 'q'}},
        {"stray 0x85 leads two",
         "\x85\x43"
         "b",
         {(5u << 6) | 3, 'b'}},
        {"continuation byte last", "ab\x80", {'a', 'b'}},
        {"0xFF leads three",
         "a\xff\x41\x42"
         "c",
         {'a', 0xF042, 'c'}},
        {"four-byte character cut by the end", "x\xf0\x9f\x98", {'x'}},
        {"overlong 'A'",
         "a\xc1\x81"
         "b",
         {'a', 'A', 'b'}},
    };
    return texts;
}
