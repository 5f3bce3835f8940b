/*
 * Converts script text between the UTF-8 it is stored in and the UTF-16 code units that scripts
 * count, and implements String values on top of that. A method here typically turns this and its
 * arguments into text, works on the text or on a temporary C_UTF16String view of it, and writes
 * the answer into its result as UTF-8 or a real. String objects keep such a view as native data
 * for as long as they live, and JS_String_GetOwnProperty serves index reads from it. Conversions
 * can run into a thrown value, so a routine returns at once on JS_STATUS_THROWING and leaves its
 * result alone. JS_StringSetup has to run before a String object is made, because it fills the
 * prototype pointer that JS_NewStringObject copies.
 */
#include "Files/Javascript/JS_String.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/CodepointIterator.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Javascript/JS_RegExp.h"
#include "Files/Support/UTF8.h"

namespace
{
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// The this text of a String method: JS_STATUS_DONE with `text` filled, or the failed status.
int ThisText(CInstance* self, OwnedValue* text)
{
    // Unlike JS_ThisText this raises no TypeError of its own. Its callers stop only on
    // JS_STATUS_THROWING and read the text through JS_StringText, which turns a value that is no
    // string into "".
    RValue thisValue = JS_ObjectValue(AsObject(self));
    return F_JS_ToString(&text->v, &thisValue);
}

void ReplaceText(RValue& result, const char* text)
{
    QXCreateString(&result, text);
}

// A position argument clamped to [low, high]: ToInteger, so NaN is 0 and the infinities clamp.
int32_t ClampPosition(double position, int32_t low, int32_t high)
{
    // Both limits are tested on the double before the cast, since converting a double outside the
    // int32 range is undefined. NaN would pass both tests, so the caller must have removed it.
    if (position < low) return low;
    if (position > high) return high;
    return int32_t(position);
}

// The slice rule for one bound: a negative value counts from the end (at least 0), another is
// limited to the length.
int32_t SliceBound(double position, int32_t length)
{
    // With length 5, -2 gives 3, while -9 gives -4 and is raised to 0. The sum is made in double,
    // so minus infinity is clamped as well.
    if (position < 0) return ClampPosition(double(length) + position, 0, length);
    return ClampPosition(position, 0, length);
}

// Compares raw units without a bounds check: the caller guarantees that at + search.m_length does
// not exceed text.m_length.
bool UnitsMatch(const C_UTF16String& text, int32_t at, const C_UTF16String& search)
{
    // An empty view has a null m_units, which must not reach memcmp even with a size of 0.
    return search.m_length == 0 ||
           std::memcmp(text.m_units + at, search.m_units, size_t(search.m_length) * sizeof(uint16_t)) == 0;
}

// Every code point of `text` mapped through `map`, written as UTF-8 into a new string.
void MapCodepoints(RValue& result, const char* text, utf8proc_int32_t (*map)(utf8proc_int32_t))
{
    // A code point never needs more bytes than four per byte it was read from.
    std::string out(std::strlen(text) * 4 + 1, '\0');
    size_t written = 0;
    CCodepointIterator_UTF8 reader(text);
    // The reader answers 0 at the end of the text, so 0 can't be a mapped character here.
    while (uint32_t codePoint = reader.GetNext())
    {
        // Values above the Unicode range skip the map and are passed to the writer as they were
        // read.
        if (codePoint <= 0x10FFFF) codePoint = uint32_t(map(utf8proc_int32_t(codePoint)));
        written += JS_CodepointToUTF8(codePoint, &out[written]);
    }
    // Cuts the unused part of the worst-case buffer.
    out.resize(written);
    ReplaceText(result, out.c_str());
}

// The canonical decimal index a name spells ("0", or digits without a leading zero, at most
// 2^31 - 1), or -1.
int64_t CanonicalIndex(const char* name)
{
    // "0" passes, but "01", "" and null do not: each index has exactly one spelling, so "01" stays
    // an ordinary property name.
    if (!name || !*name || (name[0] == '0' && name[1])) return -1;
    int64_t value = 0;
    for (const char* c = name; *c; ++c)
    {
        if (*c < '0' || *c > '9') return -1;
        value = value * 10 + (*c - '0');
        // Testing after each digit keeps value below 2^31 before the next multiplication, so the
        // 64-bit sum can't overflow however long the name is. "2147483648" fails here on its last
        // digit.
        if (value > INT32_MAX) return -1;
    }
    return value;
}
} // namespace

bool JS_ThisText(CInstance* self, RValue* text)
{
    RValue thisValue = JS_ObjectValue(AsObject(self));
    const int status = F_JS_ToString(text, &thisValue);
    // Only the not-convertible status gets a new TypeError. With JS_STATUS_THROWING an exception
    // is already under way and must not be replaced.
    if (status == JS_STATUS_NOT_CONVERTIBLE) JSThrowTypeError("NoMessage");
    return status == JS_STATUS_DONE;
}

// ---------------------------------------------------------------------------------------------
// UTF-8 and UTF-16

const char* JS_StringText(const RValue* value)
{
    // The answer is never null, so callers hand it straight to strlen, strcmp and the decoders.
    const char* text = KIND_RValue(value) == VALUE_STRING ? RValue_Text(value) : nullptr;
    return text ? text : "";
}

// Above 0xFFFF the value less 0x10000 is split into two ten-bit halves. U+1F600 leaves 0xF600,
// whose upper bits 0x3D give 0xD83D and whose lower bits 0x200 give 0xDE00. The low half is taken
// from codePoint directly, because subtracting 0x10000 doesn't change the lower ten bits.
int CodepointToUTF16(uint32_t codePoint, uint16_t* first, uint16_t* second)
{
    // A surrogate value also takes this branch and is stored unchanged. `second` is not written,
    // so callers must go by the returned count.
    if (codePoint <= 0xFFFF)
    {
        *first = uint16_t(codePoint);
        return 1;
    }
    *first = uint16_t(0xD800 | (((codePoint - 0x10000) >> 10) & 0x3FF));
    *second = uint16_t(0xDC00 | (codePoint & 0x3FF));
    return 2;
}

size_t JS_CodepointToUTF8(uint32_t codePoint, char* out)
{
    char* end = out;
    // utf8_add_char moves `end` past the bytes it wrote, and the distance from `out` is the
    // length.
    utf8_add_char(&end, codePoint);
    return size_t(end - out);
}

size_t JS_UTF16ToUTF8(const uint16_t* units, int32_t count, char* out)
{
    size_t written = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t codePoint = units[i];
        // A high surrogate in the last place fails the i + 1 test and is encoded by itself below.
        // This is how a one-unit string made from half of a pair still gets its three bytes.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < count)
        {
            const uint32_t next = units[i + 1];
            // A high surrogate not followed by a low one is dropped; the next unit goes on as usual.
            if (next < 0xDC00 || next > 0xDFFF) continue;
            // Reverses CodepointToUTF16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i then keeps the low half from being written a second
            // time.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        // The output is zero-terminated text, so nothing after a zero unit could be read back: 65,
        // 0, 66 gives "A".
        if (codePoint == 0) break;
        written += JS_CodepointToUTF8(codePoint, out + written);
    }
    // This is the one byte that callers must reserve beyond the six per unit.
    out[written] = '\0';
    return written;
}

// Decodes twice, first to count the units and then to fill a block of exactly that size. Both
// passes must use the same rule for when a code point takes two units.
C_UTF16String::C_UTF16String(const char* text)
{
    CCodepointIterator_UTF8 reader(text);
    int64_t count = 0;
    while (uint32_t codePoint = reader.GetNext())
        count += codePoint > 0xFFFF ? 2 : 1;
    // An empty text leaves m_units null and m_length 0, so code that uses the units has to cope
    // with a null pointer.
    if (count == 0) return;
    m_units = static_cast<uint16_t*>(QXAlloc(size_t(count) * sizeof(uint16_t)));
    reader.Reset();
    // For a last code point of one unit the second address lies just past the block. It is written
    // only above 0xFFFF, where the count has reserved two units.
    while (uint32_t codePoint = reader.GetNext())
        m_length += CodepointToUTF16(codePoint, &m_units[m_length], &m_units[m_length + 1]);
}

C_UTF16String::~C_UTF16String()
{
    // After HandOver this pointer is null, so the one-unit strings are released either there or
    // here, not twice. The unit block itself is freed here in both cases.
    if (m_unitStrings)
    {
        for (int32_t i = 0; i < m_length; ++i)
            FREE_RValue(&m_unitStrings[i]);
        QXFree(m_unitStrings);
    }
    QXFree(m_units);
}

void C_UTF16String::HandOver(GCContext* context)
{
    if (!m_unitStrings) return;
    // Slots whose index was never read are still unset and hold no string to count down.
    for (int32_t i = 0; i < m_length; ++i)
        if (KIND_RValue(&m_unitStrings[i]) == VALUE_STRING)
            context->AddRValToDecRef(&m_unitStrings[i], false);
    context->AddBlockToFree(m_unitStrings);
    // Clearing the pointer tells the destructor that the context now owns the strings and their
    // block.
    m_unitStrings = nullptr;
}

void C_UTF16String::ToUTF8(RValue* result, int32_t start, int32_t count) const
{
    // Six bytes per unit plus one is the room that JS_UTF16ToUTF8 asks for. The string is then cut
    // to the bytes really written.
    std::string out(size_t(count) * 6 + 1, '\0');
    out.resize(JS_UTF16ToUTF8(m_units + start, count, out.data()));
    QXCreateString(result, out.c_str());
}

const RValue* C_UTF16String::UnitString(int32_t index)
{
    if (!m_unitStrings)
    {
        // The table is made only when an index is first read, so the short-lived views in the
        // methods below never pay for it.
        m_unitStrings = static_cast<RValue*>(QXAlloc(size_t(m_length) * sizeof(RValue)));
        for (int32_t i = 0; i < m_length; ++i)
            m_unitStrings[i] = RValue{{0}, 0, VALUE_UNSET};
    }
    RValue* unit = &m_unitStrings[index];
    // Each unit's string is built once and then reused. An unset slot means "not built yet", which
    // is why the whole table is marked unset before use.
    if (KIND_RValue(unit) == VALUE_UNSET) ToUTF8(unit, index, 1);
    return unit;
}

uint16_t UTF8_get_U16_at_pos(const RValue* string, int64_t position)
{
    if (position < 0 || KIND_RValue(string) != VALUE_STRING) return 0;
    CCodepointIterator_UTF8 reader(RValue_Text(string));
    int64_t at = 0;
    // Walks from the start, so the cost grows with the position. `at` is the unit index of the
    // current code point's first unit.
    while (uint32_t codePoint = reader.GetNext())
    {
        uint16_t units[2];
        const int count = CodepointToUTF16(codePoint, &units[0], &units[1]);
        // For "a" followed by U+1F600, position 2 is met with at = 1 and count = 2, and units[1],
        // the low surrogate 0xDE00, is the answer.
        if (position < at + count) return units[position - at];
        at += count;
    }
    return 0;
}

int JS_ToUint16(RValue* result, const RValue* value)
{
    // Starts as a real 0, so there is a defined number to read if the conversion stores nothing.
    RValue number{{0}, 0, VALUE_REAL};
    const int status = F_JS_ToNumber(&number, value, false);
    // An int64 keeps its number in a different member, so the kind decides which one is read. This
    // has to happen before the value is freed.
    double x = KIND_RValue(&number) == VALUE_INT64 ? double(number.v64) : number.val;
    FREE_RValue(&number);
    double unit = 0;
    if (std::isfinite(x) && x != 0)
    {
        // fmod keeps the sign of its first operand, hence the correction below: -1 becomes 65535,
        // while 65537 becomes 1. NaN and the infinities never get here and stay 0.
        unit = std::fmod(std::trunc(x), 65536.0);
        if (unit < 0) unit += 65536.0;
    }
    // The result is set whatever the status, so a caller that cares about a thrown value must test
    // the returned status.
    SetReal(result, unit);
    return status;
}

int JS_CheckObjectCoercible(const RValue* value)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
        return 0;
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// The String object

void JS_NewStringObject(RValue* result, const char* text)
{
    // `result` is released before the text is stored, so `text` must not point into the string
    // that `result` alone holds.
    if (!text) text = "";
    QXObjectBase* object = JS_NewPlainObject();
    FREE_RValue(result);
    result->pObj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
    ContextStackScope context(object);
    object->m_prototype = JS_Standard_Builtin_String_Prototype;
    object->m_class = "String";
    object->m_getOwnProperty = JS_String_GetOwnProperty;
    object->Add("[[PrimitiveValue]]", text, 0);
    // The view is the object's native data, out of reach of the scripts that can read and
    // write every variable of the object.
    auto* view = new C_UTF16String(text);
    const int32_t length = view->m_length;
    // The object owns a single native data block, so one that is already there is deleted before
    // the view takes its place.
    delete object->m_nativeData;
    object->m_nativeData = view;
    const RValue undefinedValue{{0}, 0, VALUE_UNDEFINED};
    char name[16];
    // For "abc" this adds "0", "1" and "2". They only make the index names exist as variables;
    // their undefined value makes JS_String_GetOwnProperty fall through to the view for the text.
    for (int32_t i = 0; i < length; ++i)
    {
        std::snprintf(name, sizeof(name), "%d", i);
        object->Add(name, undefinedValue, kAll);
    }
    object->Add("length", double(length), 0);
}

void JS_String_GetOwnProperty(QXObjectBase* object, RValue* result, const char* name)
{
    const int32_t id = Code_Variable_Find_Slot_From_Name(object, name);
    if (RValue* own = id >= 0 ? JS_OwnEntry(object, id, false) : nullptr)
    {
        const uint32_t kind = KIND_RValue(own);
        // The index names are stored as undefined by JS_NewStringObject, so an undefined entry
        // must not end the search. A stored value, such as "length", is answered from here.
        if (kind != VALUE_UNSET && kind != VALUE_UNDEFINED)
        {
            *result = *own;
            return;
        }
    }
    const int64_t index = CanonicalIndex(name);
    if (index < 0)
    {
        *result = RValue{{0}, 0, VALUE_UNSET};
        return;
    }
    // Gives null if the object has no native data or data of another type, and the index is then
    // answered like one past the end.
    auto* view = dynamic_cast<C_UTF16String*>(object->m_nativeData);
    if (!view || index >= view->m_length)
    {
        *result = RValue{{0}, 0, VALUE_UNDEFINED};
        return;
    }
    *result = *view->UnitString(int32_t(index));
    // The flags are set on the copy in `result`; the string kept in the view's table is not
    // touched.
    result->flags = VALUE_FLAG_ENUMERABLE;
}

BUILTIN_ROUTINE(F_JSStringCall)
{
    // A missing argument gives an empty text here, whereas an undefined one goes through
    // F_JS_ToString.
    if (argc < 1 || !args || args[0].kind == VALUE_UNSET)
    {
        ReplaceText(result, "");
        return;
    }
    OwnedValue text;
    const int status = F_JS_ToString(&text.v, &args[0]);
    // A thrown value is already on its way out, so no TypeError is added; any other failure raises
    // one below.
    if (status == JS_STATUS_THROWING) return;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    ReplaceText(result, JS_StringText(&text.v));
}

BUILTIN_ROUTINE(JS_String)
{
    if (argc < 1 || !args)
    {
        JS_NewStringObject(&result, "");
        return;
    }
    OwnedValue text;
    const int status = F_JS_ToString(&text.v, &args[0]);
    if (status == JS_STATUS_THROWING) return;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("Could not convert argument to a string in new String");
        return;
    }
    JS_NewStringObject(&result, JS_StringText(&text.v));
}

BUILTIN_ROUTINE(JS_String_fromCharCode)
{
    // Without an argument array the count is treated as 0, which makes the result an empty string.
    if (argc < 0 || !args) argc = 0;
    std::u16string units(size_t(argc), u'\0');
    for (int i = 0; i < argc; ++i)
    {
        RValue unit;
        if (JS_ToUint16(&unit, &args[i]) == JS_STATUS_THROWING) return;
        // JS_ToUint16 leaves a whole number from 0 to 65535, so the cast loses nothing.
        units[size_t(i)] = char16_t(unit.val);
    }
    // Encoding waits until all units are collected, because a pair passed as two arguments must be
    // joined: 0xD83D and 0xDE00 become one four-byte code point.
    std::string out(size_t(argc) * 6 + 1, '\0');
    out.resize(JS_UTF16ToUTF8(reinterpret_cast<const uint16_t*>(units.data()), argc, out.data()));
    ReplaceText(result, out.c_str());
}

// ---------------------------------------------------------------------------------------------
// String prototype

BUILTIN_ROUTINE(JS_String_prototype_toString)
{
    // Unlike the other methods, this one does not convert its this object: anything whose class is
    // not "String" gets a TypeError. The valueOf row uses the same routine.
    QXObjectBase* object = AsObject(self);
    if (!object || !object->m_class || std::strcmp(object->m_class, "String") != 0)
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    RValue* primitive = object->FindValue("[[PrimitiveValue]]");
    const char* text = primitive && KIND_RValue(primitive) == VALUE_STRING ? RValue_Text(primitive) : nullptr;
    ReplaceText(result, text ? text : "");
}

// The unit at the position argument of this's text (0 outside it); false when this has no text.
bool UnitAt(CInstance* self, int argc, RValue* args, uint16_t* unit)
{
    OwnedValue text;
    if (!JS_ThisText(self, &text.v)) return false;
    // The limit of 2^32 in the next step keeps the cast to int64_t defined, infinities included.
    // Negative positions pass it and get 0 from UTF8_get_U16_at_pos.
    const double position = F_JS_ToInteger(JS_Argument(argc, args, 0));
    *unit = std::fabs(position) < 4294967296.0 ? UTF8_get_U16_at_pos(&text.v, int64_t(position)) : 0;
    return true;
}

BUILTIN_ROUTINE(JS_String_prototype_charAt)
{
    uint16_t unit;
    if (!UnitAt(self, argc, args, &unit)) return;
    // One unit needs at most six bytes and the terminator. A position outside the text gives unit
    // 0, which ends the output at once, so charAt answers "".
    char out[8];
    JS_UTF16ToUTF8(&unit, 1, out);
    ReplaceText(result, out);
}

BUILTIN_ROUTINE(JS_String_prototype_charCodeAt)
{
    uint16_t unit;
    if (UnitAt(self, argc, args, &unit)) ReplaceReal(result, unit);
}

BUILTIN_ROUTINE(JS_String_prototype_concat)
{
    OwnedValue text;
    if (!JS_ThisText(self, &text.v)) return;
    // Works on a copy of the bytes; no UTF-16 view is needed, since joining does not depend on
    // positions.
    std::string out = JS_StringText(&text.v);
    for (int i = 0; i < argc && args; ++i)
    {
        OwnedValue piece;
        if (F_JS_ToString(&piece.v, &args[i]) == JS_STATUS_THROWING) return;
        out += JS_StringText(&piece.v);
    }
    ReplaceText(result, out.c_str());
}

BUILTIN_ROUTINE(JS_String_prototype_indexOf)
{
    OwnedValue text;
    OwnedValue searchText;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    if (F_JS_ToString(&searchText.v, JS_Argument(argc, args, 0)) == JS_STATUS_THROWING) return;
    const C_UTF16String view(JS_StringText(&text.v));
    const C_UTF16String search(JS_StringText(&searchText.v));
    // The start may equal the length, which leaves only an empty search able to match: searching
    // "abc" for "" from 9 gives 3.
    const int32_t start = argc < 2 ? 0 : ClampPosition(F_JS_ToInteger(&args[1]), 0, view.m_length);
    double found = -1;
    // A non-empty search tries only positions where it still fits, as UnitsMatch requires. In
    // "banana", "an" from 2 fails at 2 and is found at 3.
    if (search.m_length == 0)
        found = start;
    else
        for (int32_t k = start; k + search.m_length <= view.m_length; ++k)
            if (UnitsMatch(view, k, search))
            {
                found = k;
                break;
            }
    ReplaceReal(result, found);
}

BUILTIN_ROUTINE(JS_String_prototype_lastIndexOf)
{
    OwnedValue text;
    OwnedValue searchText;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    if (F_JS_ToString(&searchText.v, JS_Argument(argc, args, 0)) == JS_STATUS_THROWING) return;
    const C_UTF16String view(JS_StringText(&text.v));
    const C_UTF16String search(JS_StringText(&searchText.v));
    const double position = argc < 2 ? double(view.m_length) : F_JS_ToInteger(&args[1]);
    // The last place where the search still fits. "an" in "banana" starts at 6 - 2 = 4, fails
    // there and is found at 3. A search longer than the text makes this negative, so the loop is
    // skipped and -1 stays.
    const double start = std::min(position, double(view.m_length - search.m_length));
    double found = -1;
    if (start >= 0)
        for (int32_t k = int32_t(start); k >= 0; --k)
            if (UnitsMatch(view, k, search))
            {
                found = k;
                break;
            }
    ReplaceReal(result, found);
}

BUILTIN_ROUTINE(JS_String_prototype_localeCompare)
{
    OwnedValue text;
    OwnedValue that;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    if (F_JS_ToString(&that.v, JS_Argument(argc, args, 0)) == JS_STATUS_THROWING) return;
    // The order is that of the UTF-8 bytes, which is also code point order, and no locale is
    // consulted: "Z" (0x5A) sorts before "a" (0x61).
    const int order =
        std::strcmp(JS_StringText(&text.v), JS_StringText(&that.v)); // strcmp compares bytes as unsigned
    // strcmp promises only the sign of its answer, so it is reduced to -1, 0 or 1.
    ReplaceReal(result, order < 0 ? -1.0 : order > 0 ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(JS_String_prototype_slice)
{
    OwnedValue text;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    const C_UTF16String view(JS_StringText(&text.v));
    const int32_t start = SliceBound(F_JS_ToInteger(JS_Argument(argc, args, 0)), view.m_length);
    const RValue* endArgument = JS_Argument(argc, args, 1);
    const int32_t end = KIND_RValue(endArgument) == VALUE_UNDEFINED
                            ? view.m_length
                            : SliceBound(F_JS_ToInteger(endArgument), view.m_length);
    // Bounds in the wrong order are not swapped, and ToUTF8 must not get a negative count. On
    // "hello", slice(-3, -1) gives start 2 and end 4, hence "ll".
    if (end <= start)
        ReplaceText(result, "");
    else
        view.ToUTF8(&result, start, end - start);
}

BUILTIN_ROUTINE(JS_String_prototype_substring)
{
    OwnedValue text;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    const C_UTF16String view(JS_StringText(&text.v));
    const int32_t start = ClampPosition(F_JS_ToInteger(JS_Argument(argc, args, 0)), 0, view.m_length);
    const RValue* endArgument = JS_Argument(argc, args, 1);
    const int32_t end = KIND_RValue(endArgument) == VALUE_UNDEFINED
                            ? view.m_length
                            : ClampPosition(F_JS_ToInteger(endArgument), 0, view.m_length);
    // Here the bounds are swapped if needed: on "hello", substring(4, 1) starts at 1 with 3 units
    // and gives "ell". Equal bounds give a count of 0 and an empty string.
    const int32_t from = std::min(start, end);
    view.ToUTF8(&result, from, std::max(start, end) - from);
}

BUILTIN_ROUTINE(JS_String_prototype_toLowerCase)
{
    OwnedValue text;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    // The mapping takes one code point at a time, so the number of code points stays the same
    // though their byte lengths may differ.
    MapCodepoints(result, JS_StringText(&text.v), utf8proc_tolower);
}

BUILTIN_ROUTINE(JS_String_prototype_toUpperCase)
{
    OwnedValue text;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    MapCodepoints(result, JS_StringText(&text.v), utf8proc_toupper);
}

BUILTIN_ROUTINE(JS_String_prototype_trim)
{
    OwnedValue text;
    if (ThisText(self, &text) == JS_STATUS_THROWING) return;
    const char* source = JS_StringText(&text.v);
    std::string out(std::strlen(source) * 4 + 1, '\0');
    size_t written = 0;
    size_t kept = 0; // bytes up to the last code point that is no white space
    CCodepointIterator_UTF8 reader(source);
    uint32_t codePoint = reader.GetNext();
    // The test for 0 ends the loop on a text made up of white space alone; `kept` then stays 0 and
    // the result is empty.
    while (codePoint && JS_isWhitespace(codePoint))
        codePoint = reader.GetNext();
    // White space is written as it comes, because only a later visible character shows that it
    // lies inside the text. For "  a b  " five bytes are written but kept is 3, so the cut leaves
    // "a b".
    for (; codePoint; codePoint = reader.GetNext())
    {
        written += JS_CodepointToUTF8(codePoint, &out[written]);
        if (!JS_isWhitespace(codePoint)) kept = written;
    }
    out.resize(kept);
    ReplaceText(result, out.c_str());
}

// ---------------------------------------------------------------------------------------------
// Set-up

namespace
{
// Without the enumerable flag, so the methods do not count as enumerable properties of the
// prototype.
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// match, replace, search and split are the pattern methods from JS_RegExp.h and are only
// registered here.
constexpr JS_BuiltinRow kStringPrototypeRows[] = {
    {"toString", JS_String_prototype_toString, 0, kMethodFlags},
    {"valueOf", JS_String_prototype_toString, 0, kMethodFlags},
    {"charAt", JS_String_prototype_charAt, 1, kMethodFlags},
    {"charCodeAt", JS_String_prototype_charCodeAt, 1, kMethodFlags},
    {"concat", JS_String_prototype_concat, 1, kMethodFlags},
    {"indexOf", JS_String_prototype_indexOf, 1, kMethodFlags},
    {"lastIndexOf", JS_String_prototype_lastIndexOf, 1, kMethodFlags},
    {"localeCompare", JS_String_prototype_localeCompare, 1, kMethodFlags},
    {"match", JS_String_prototype_match, 1, kMethodFlags},
    {"replace", JS_String_prototype_replace, 2, kMethodFlags},
    {"search", JS_String_prototype_search, 1, kMethodFlags},
    {"slice", JS_String_prototype_slice, 2, kMethodFlags},
    {"split", JS_String_prototype_split, 2, kMethodFlags},
    {"substring", JS_String_prototype_substring, 2, kMethodFlags},
    {"toLowerCase", JS_String_prototype_toLowerCase, 0, kMethodFlags},
    {"toLocaleLowerCase", JS_Global_unimplemented, 0, kMethodFlags},
    {"toUpperCase", JS_String_prototype_toUpperCase, 0, kMethodFlags},
    {"toLocaleUpperCase", JS_Global_unimplemented, 0, kMethodFlags},
    {"trim", JS_String_prototype_trim, 0, kMethodFlags},
};

constexpr JS_BuiltinRow kStringConstructorRows[] = {
    {"fromCharCode", JS_String_fromCharCode, 1, 0},
};
} // namespace

void JS_StringSetup()
{
    // Also stores the prototype in the global pointer that new String objects take their
    // m_prototype from.
    QXObjectBase* prototype = JS_NewBuiltinPrototype("[[String]]", &JS_Standard_Builtin_String_Prototype);
    JS_AddBuiltinRows(prototype, kStringPrototypeRows);
    prototype->Add("length", 0.0, 0);
    prototype->Add("[[PrimitiveValue]]", "", 0);
    // The constructor gets two routines: F_JSStringCall for a plain call, which yields a text, and
    // JS_String for new, which yields an object. It takes the prototype as an argument, so that
    // has to be built first.
    CScriptRef* constructor = JS_NewBuiltinConstructor(F_JSStringCall, 1, JS_String, prototype, 0);
    JS_AddBuiltinRows(constructor, kStringConstructorRows);
    JS_AddGlobal("String", constructor, 0);
}
