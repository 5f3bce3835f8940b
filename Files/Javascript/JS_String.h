#pragma once
// Strings as sequences of UTF-16 code units: the UTF-8 reading and writing rules, the UTF-16
// view of a text, the String object, String called and constructed, String.fromCharCode and
// the String prototype's methods that take no pattern (the pattern methods are JS_RegExp.h).
// Positions, lengths and character codes count UTF-16 units. Main thread only.
#include <cstddef>
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
class QXObjectBase;

// The UTF-16 view of one text: its code units on the engine heap (none for an empty text).
// A String object owns one as its native data (QXObjectBase::m_nativeData).
struct C_UTF16String : QXOwnedObject
{
    uint16_t* m_units = nullptr;
    int32_t m_length = 0; // units
    // One-unit strings handed out by the String object's index reads, made on first read and
    // owned here so that the reads can answer views.
    RValue* m_unitStrings = nullptr;

    // Decodes `text` (null reads as empty); a decoded code point 0 ends it.
    explicit C_UTF16String(const char* text);
    ~C_UTF16String() override;
    // The one-unit strings go to `context`, their block freed after their counts drop.
    void HandOver(GCContext* context) override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // `result` (old content released) becomes a new string of units start .. start + count - 1
    // written as UTF-8; a unit 0 ends the text. The range must lie inside the view.
    void ToUTF8(RValue* result, int32_t start, int32_t count) const;
    // A string value (owned by the view, valid while it lives) of unit `index`, which must lie
    // inside the view.
    const RValue* UnitString(int32_t index);
};

// The text of a string value; "" for any other kind and for a string without text. Valid while
// the value holds its string.
const char* JS_StringText(const RValue* value);

// `text` (released by the caller) becomes the text of the this object `self`; false when it has
// none (TypeError "NoMessage" raised) or a thrown value is unwinding.
bool JS_ThisText(CInstance* self, RValue* text);

// The UTF-16 units of a code point into `first` (and `second` above 0xFFFF); answers 1 or 2.
int CodepointToUTF16(uint32_t codePoint, uint16_t* first, uint16_t* second);
// Writes `count` UTF-16 units as UTF-8 into `out`, which holds 6 bytes per unit plus one: a
// high surrogate followed by a low one is one code point, a lone surrogate three bytes, a high
// surrogate followed by another unit dropped; a unit 0 ends the text. Answers the bytes written,
// the terminating zero not counted.
size_t JS_UTF16ToUTF8(const uint16_t* units, int32_t count, char* out);
// Writes one code point as UTF-8 (1 to 4 bytes) at `out`; answers the bytes written.
size_t JS_CodepointToUTF8(uint32_t codePoint, char* out);
// The code unit at `position` of the UTF-16 view of a string value's text, decoded from the
// start without building a view; 0 for a position outside the view.
uint16_t UTF8_get_U16_at_pos(const RValue* string, int64_t position);
// `result` becomes a real: ToUint16 of the value (0, NaN and the infinities give 0, else the
// integer part modulo 65536). Answers the number conversion's status.
int JS_ToUint16(RValue* result, const RValue* value);
// 0 for a real, string, object, int32 or int64; 1 for every other kind.
int JS_CheckObjectCoercible(const RValue* value);

// Makes `result` (old content released) a new String object of `text` (null reads as empty):
// class "String", the String prototype, "[[PrimitiveValue]]", its owned UTF-16 view, the index
// names "0" .. (undefined, attributes 7) and "length". The collector owns it.
void JS_NewStringObject(RValue* result, const char* text);
// The get-own routine of String objects: own properties holding a value, else an index below the
// length written in canonical decimal gives the one-unit string (attributes 1), another index
// name undefined, anything else unset. Results are views.
void JS_String_GetOwnProperty(QXObjectBase* object, RValue* result, const char* name);

// String(value): the text of the value ("" without one); TypeError "NoMessage" when it has none.
BUILTIN_ROUTINE(F_JSStringCall);
// new String(value): a String object of the value's text; TypeError
// "Could not convert argument to a string in new String" when it has none.
BUILTIN_ROUTINE(JS_String);
// String.fromCharCode(codes...).
BUILTIN_ROUTINE(JS_String_fromCharCode);

// Methods of the String prototype: self is the this object, converted to its text.
BUILTIN_ROUTINE(JS_String_prototype_toString);
BUILTIN_ROUTINE(JS_String_prototype_charAt);
BUILTIN_ROUTINE(JS_String_prototype_charCodeAt);
BUILTIN_ROUTINE(JS_String_prototype_concat);
BUILTIN_ROUTINE(JS_String_prototype_indexOf);
BUILTIN_ROUTINE(JS_String_prototype_lastIndexOf);
BUILTIN_ROUTINE(JS_String_prototype_localeCompare);
BUILTIN_ROUTINE(JS_String_prototype_slice);
BUILTIN_ROUTINE(JS_String_prototype_substring);
BUILTIN_ROUTINE(JS_String_prototype_toLowerCase);
BUILTIN_ROUTINE(JS_String_prototype_toUpperCase);
BUILTIN_ROUTINE(JS_String_prototype_trim);

// Builds the String prototype and constructor and adds "String" to the global object.
void JS_StringSetup();
