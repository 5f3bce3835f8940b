#include "Files/Support/JSON.h"

#include <json-c/json.h>

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Code/NumberText.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_JSON.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"

namespace
{
// The structs and arrays the encoding on this thread is inside, outermost first.
thread_local std::vector<const void*> t_encodePath;
// Containers the encoding on this thread is inside.
thread_local int t_encodeDepth = 0;

// One more container level for a scope.
struct EncodeLevel
{
    EncodeLevel() { ++t_encodeDepth; }
    ~EncodeLevel() { --t_encodeDepth; }
    EncodeLevel(const EncodeLevel&) = delete;
    EncodeLevel& operator=(const EncodeLevel&) = delete;
};

// Enters `thing` for a scope; `entered` is false when the encoding was already inside it.
struct EncodePathEntry
{
    bool entered;
    explicit EncodePathEntry(const void* thing)
        : entered(std::find(t_encodePath.begin(), t_encodePath.end(), thing) == t_encodePath.end())
    {
        if (entered) t_encodePath.push_back(thing);
    }
    ~EncodePathEntry()
    {
        if (entered) t_encodePath.pop_back();
    }
    EncodePathEntry(const EncodePathEntry&) = delete;
    EncodePathEntry& operator=(const EncodePathEntry&) = delete;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The "%llx" reading of `text` (blanks, a sign, "0x", hexadecimal digits), keeping the low 64
// bits of a longer number where the scanner's overflow would be undefined; 0 without digits.
uint64_t ReadHex64(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigit(text[2]) >= 0) text += 2;
    uint64_t bits = 0;
    for (; HexDigit(*text) >= 0; ++text)
        bits = (bits << 4) | uint64_t(HexDigit(*text));
    return negative ? 0 - bits : bits;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits an integer literal may have before json-c could clamp it: fewer than 19 always fit in
// 64 bits, and reading a 64-bit value as a real gives the same double as reading its digits.
constexpr size_t kWideLiteralDigits = 19;

bool HasLongDigitRun(const char* text)
{
    size_t run = 0;
    for (; *text; ++text)
    {
        run = IsDigit(*text) ? run + 1 : 0;
        if (run >= kWideLiteralDigits) return true;
    }
    return false;
}

// `text` with ".0" after every integer literal of kWideLiteralDigits or more digits, so json-c
// reads it as the double of its digits. Strings (either quote) and comments are copied as they
// are. A literal starts a token: a digit, or '-' and a digit, after no letter, digit, '.' or '_'.
std::string WidenLongIntegers(const char* text)
{
    std::string out;
    out.reserve(std::strlen(text) + 16);
    const char* at = text;
    while (*at)
    {
        const char c = *at;
        if (c == '"' || c == '\'')
        {
            const char* end = at + 1;
            while (*end && *end != c)
                end += end[0] == '\\' && end[1] ? 2 : 1;
            if (*end) ++end;
            out.append(at, end);
            at = end;
            continue;
        }
        if (c == '/' && (at[1] == '*' || at[1] == '/'))
        {
            const char* end = at[1] == '*' ? std::strstr(at + 2, "*/") : std::strchr(at + 2, '\n');
            end = end ? end + (at[1] == '*' ? 2 : 1) : at + std::strlen(at);
            out.append(at, end);
            at = end;
            continue;
        }
        const bool startsToken = at == text || !(std::isalnum(static_cast<unsigned char>(at[-1])) ||
                                                 at[-1] == '.' || at[-1] == '_');
        if (startsToken && (IsDigit(c) || (c == '-' && IsDigit(at[1]))))
        {
            const char* end = at + (c == '-' ? 1 : 0);
            const char* digits = end;
            while (IsDigit(*end))
                ++end;
            const size_t count = size_t(end - digits);
            out.append(at, end);
            at = end;
            if (count >= kWideLiteralDigits && *at != '.' && *at != 'e' && *at != 'E') out += ".0";
            continue;
        }
        out.push_back(c);
        ++at;
    }
    return out;
}

// Where a decoded member or item goes: a new container stored with its mark, or a scalar.
void DecodeValue(json_object* value, RValue* out)
{
    switch (json_object_get_type(value))
    {
    case json_type_object:
    {
        const int32_t handle = json_parse(value);
        FREE_RValue(out);
        out->val = handle;
        out->flags = 0;
        out->kind = VALUE_REAL | KIND_MARK_DS_MAP;
        return;
    }
    case json_type_array:
    {
        auto* list = new CDS_List();
        int32_t handle = -1;
        if (g_DSTableHooks.storeList)
            handle = g_DSTableHooks.storeList(list);
        else
            delete list;
        if (handle >= 0) json_parse_array_to_list(value, nullptr, list);
        FREE_RValue(out);
        out->val = handle;
        out->flags = 0;
        out->kind = VALUE_REAL | KIND_MARK_DS_LIST;
        return;
    }
    default:
        json_value(value, out);
        return;
    }
}

// Releases a json-c value at the end of a scope.
struct JsonRelease
{
    json_object* object;
    ~JsonRelease() { json_object_put(object); }
    // The tree, no longer released here: a tree being built is released only when an error
    // (raised by script code a conversion ran) leaves its encoder half way.
    json_object* Take() { return std::exchange(object, nullptr); }
};

json_object* Cycle(bool* cycle)
{
    if (cycle) *cycle = true;
    return nullptr;
}

json_object* EncodeList(CDS_List* list, bool* cycle)
{
    if (DS_MarkWalk::IsInside(list)) return Cycle(cycle);
    DS_MarkWalk walk(list);
    EncodeLevel level;
    JsonRelease array{json_object_new_array()};
    for (int32_t i = 0; i < list->m_count; ++i)
        json_object_array_add(array.object, EncodeValue(&list->m_pValues[i], cycle));
    return array.Take();
}

json_object* EncodeEngineArray(const RValue* value, bool* cycle)
{
    RefDynamicArrayOfRValue* items = value->pArray;
    JsonRelease array{json_object_new_array()};
    if (!items || !items->m_Array) return array.Take();
    EncodePathEntry entry(items);
    if (!entry.entered) return Cycle(cycle);
    EncodeLevel level;
    for (int32_t i = 0; i < items->length; ++i)
        json_object_array_add(array.object, EncodeValue(&items->m_Array[i], cycle));
    return array.Take();
}

json_object* EncodeInt64(int64_t value)
{
    if (value > INT32_MIN && value < INT32_MAX) return json_object_new_int(int32_t(value));
    const double real = double(value);
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0 && int64_t(real) == value)
        return json_object_new_double(real);
    char text[40];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(value));
    return json_object_new_string(text);
}

// Whether a byte goes into a JSON string as it is.
bool IsPlain(unsigned char c)
{
    return c >= 32 && c != '"' && c != '/' && c != '\\';
}

void AppendEscaped(std::string& out, const char* text)
{
    out.push_back('"');
    for (const auto* at = reinterpret_cast<const unsigned char*>(text); *at; ++at)
    {
        const unsigned char* run = at;
        while (IsPlain(*at))
            ++at;
        out.append(reinterpret_cast<const char*>(run), size_t(at - run));
        if (!*at) break;
        switch (*at)
        {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '/':
            out += "\\/";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u00%02x", *at);
            out += escape;
        }
        }
    }
    out.push_back('"');
}

void AppendDouble(std::string& out, double value)
{
    if (std::isnan(value))
        out += "NaN";
    else if (std::isinf(value))
        out += value < 0 ? "-Infinity" : "Infinity";
    else
    {
        // The digits of "%lf", without the locale or a second formatting pass.
        char digits[400];
        const std::to_chars_result end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
        out.append(digits, end.ptr);
    }
}

void AppendInt(std::string& out, int32_t value)
{
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end.ptr);
}

void AppendText(std::string& out, json_object* object)
{
    switch (object ? json_object_get_type(object) : json_type_null)
    {
    case json_type_boolean:
        out += json_object_get_boolean(object) ? "true" : "false";
        return;
    case json_type_double:
        AppendDouble(out, json_object_get_double(object));
        return;
    case json_type_int:
        AppendInt(out, json_object_get_int(object));
        return;
    case json_type_string:
        AppendEscaped(out, json_object_get_string(object));
        return;
    case json_type_object:
    {
        out.push_back('{');
        bool first = true;
        json_object_object_foreach(object, name, member)
        {
            if (!first) out.push_back(',');
            first = false;
            out.push_back(' ');
            AppendEscaped(out, name);
            out += ": ";
            AppendText(out, member);
        }
        out += " }";
        return;
    }
    case json_type_array:
    {
        out.push_back('[');
        const size_t count = json_object_array_length(object);
        for (size_t i = 0; i < count; ++i)
        {
            out += i == 0 ? " " : ", ";
            AppendText(out, json_object_array_get_idx(object, i));
        }
        out += " ]";
        return;
    }
    default:
        out += "null";
        return;
    }
}

// The member name of a map key: a string's text, any other key's text form.
struct MemberName
{
    const char* text;
    char* formed = nullptr;
    explicit MemberName(const RValue& key)
        : text(KIND_RValue(&key) == VALUE_STRING ? RValue_Text(&key) : nullptr)
    {
        if (text) return;
        char* position = nullptr;
        int capacity = 0;
        STRING_RValue(&position, &formed, &capacity, &key);
        text = formed ? formed : "";
    }
    ~MemberName() { QXFree(formed); }
    MemberName(const MemberName&) = delete;
    MemberName& operator=(const MemberName&) = delete;
};

// Whether two entries of the map can give one member name: only a key that is not a string can
// give the name another key gives.
bool NamesMayClash(const CDS_Map* map)
{
    for (const MapNode* node = map->m_pFirst; node; node = node->m_pNext)
        if (KIND_RValue(&node->m_store.m_key) != VALUE_STRING) return true;
    return false;
}
} // namespace

json_object* EncodeDSMap(CDS_Map* map, bool* cycle)
{
    if (DS_MarkWalk::IsInside(map)) return Cycle(cycle);
    DS_MarkWalk walk(map);
    EncodeLevel level;
    JsonRelease object{json_object_new_object()};
    const bool clashes = NamesMayClash(map);
    for (MapNode* node = map->m_pFirst; node; node = node->m_pNext)
    {
        // The value first: script code its encoding runs (a getter) may replace the entry's key,
        // and a string key's name is its text, read only once nothing runs before it is used.
        JsonRelease value{EncodeValue(&node->m_store.m_value, cycle)};
        const MemberName name(node->m_store.m_key);
        if (clashes)
        {
            // json-c replaces a present member in place; the later entry goes where it stands.
            json_object_object_del(object.object, name.text);
            json_object_object_add(object.object, name.text, value.Take());
        }
        else
            json_object_object_add_ex(object.object, name.text, value.Take(), JSON_C_OBJECT_ADD_KEY_IS_NEW);
    }
    return object.Take();
}

json_object* EncodeValue(const RValue* value, bool* cycle)
{
    DS_HookLock lock;
    // A container past the deepest level the reader takes is written as null.
    const uint32_t kind = value->kind & (KIND_MARK_DS_MAP | KIND_MARK_DS_LIST) ? VALUE_ARRAY : value->kind;
    if ((kind == VALUE_ARRAY || kind == VALUE_OBJECT) && t_encodeDepth >= kJSONMaxDepth) return nullptr;
    if (value->kind & KIND_MARK_DS_MAP)
    {
        CDS_Map* map = g_DSTableHooks.findMap ? g_DSTableHooks.findMap(int32_t(value->val)) : nullptr;
        return map ? EncodeDSMap(map, cycle) : nullptr;
    }
    if (value->kind & KIND_MARK_DS_LIST)
    {
        CDS_List* list = g_DSTableHooks.findList ? g_DSTableHooks.findList(int32_t(value->val)) : nullptr;
        return list ? EncodeList(list, cycle) : nullptr;
    }
    switch (value->kind)
    {
    case VALUE_REAL:
        return json_object_new_double(value->val);
    case VALUE_STRING:
        return json_object_new_string(RValue_Text(value) ? RValue_Text(value) : "");
    case VALUE_ARRAY:
        return EncodeEngineArray(value, cycle);
    case VALUE_PTR:
    {
        char text[40];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_OBJECT:
    {
        if (!value->pObj) return nullptr;
        EncodePathEntry entry(value->pObj);
        if (!entry.entered) return Cycle(cycle);
        EncodeLevel level;
        return EncodeObject(value, cycle);
    }
    case VALUE_INT32:
        return json_object_new_int(value->v32);
    case VALUE_INT64:
        return EncodeInt64(value->v64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->val != 0 && !std::isnan(value->val));
    default: // undefined, vectors, accessor, null, iterator, marks beyond the two
        return nullptr;
    }
}

namespace
{
void AppendValue(std::string& out, const RValue* value, bool* cycle);

void AppendTree(std::string& out, json_object* tree)
{
    AppendText(out, tree);
    json_object_put(tree);
}

// As the text of EncodeDSMap's tree. A map whose names may clash takes the tree itself.
void AppendMap(std::string& out, CDS_Map* map, bool* cycle)
{
    if (NamesMayClash(map) || DS_MarkWalk::IsInside(map))
    {
        AppendTree(out, EncodeDSMap(map, cycle));
        return;
    }
    DS_MarkWalk walk(map);
    EncodeLevel level;
    out.push_back('{');
    for (MapNode* node = map->m_pFirst; node; node = node->m_pNext)
    {
        if (node != map->m_pFirst) out.push_back(',');
        out.push_back(' ');
        AppendEscaped(out, MemberName(node->m_store.m_key).text);
        out += ": ";
        AppendValue(out, &node->m_store.m_value, cycle);
    }
    out += " }";
}

// As the text of EncodeList's tree.
void AppendList(std::string& out, CDS_List* list, bool* cycle)
{
    if (DS_MarkWalk::IsInside(list))
    {
        AppendTree(out, Cycle(cycle));
        return;
    }
    DS_MarkWalk walk(list);
    EncodeLevel level;
    out.push_back('[');
    for (int32_t i = 0; i < list->m_count; ++i)
    {
        out += i == 0 ? " " : ", ";
        AppendValue(out, &list->m_pValues[i], cycle);
    }
    out += " ]";
}

// As the text of EncodeValue's tree, written without the tree for containers and scalars.
void AppendValue(std::string& out, const RValue* value, bool* cycle)
{
    if (value->kind & (KIND_MARK_DS_MAP | KIND_MARK_DS_LIST))
    {
        // A container past the deepest level the reader takes, or a handle naming none: null.
        const int32_t handle = int32_t(value->val);
        const auto& hooks = g_DSTableHooks;
        CDS_Map* map = nullptr;
        CDS_List* list = nullptr;
        if (t_encodeDepth < kJSONMaxDepth && value->kind & KIND_MARK_DS_MAP)
            map = hooks.findMap ? hooks.findMap(handle) : nullptr;
        else if (t_encodeDepth < kJSONMaxDepth)
            list = hooks.findList ? hooks.findList(handle) : nullptr;
        if (map)
            AppendMap(out, map, cycle);
        else if (list)
            AppendList(out, list, cycle);
        else
            out += "null";
        return;
    }
    switch (value->kind)
    {
    case VALUE_REAL:
        AppendDouble(out, value->val);
        return;
    case VALUE_STRING:
        AppendEscaped(out, RValue_Text(value) ? RValue_Text(value) : "");
        return;
    case VALUE_INT32:
        AppendInt(out, value->v32);
        return;
    case VALUE_BOOL:
        out += value->val != 0 && !std::isnan(value->val) ? "true" : "false";
        return;
    default:
        AppendTree(out, EncodeValue(value, cycle));
        return;
    }
}
} // namespace

void json_value(json_object* object, RValue* out)
{
    switch (object ? json_object_get_type(object) : json_type_null)
    {
    case json_type_null:
        FREE_RValue(out);
        return;
    case json_type_boolean:
        ReplaceReal(out, json_object_get_boolean(object) ? 1 : 0);
        return;
    case json_type_double:
    case json_type_int:
        ReplaceReal(out, json_object_get_double(object));
        return;
    case json_type_string:
    {
        const char* text = json_object_get_string(object);
        const size_t length = std::strlen(text);
        if (length > 10 && std::strncmp(text, "@i64@", 5) == 0 &&
            std::strcmp(text + length - 5, "$i64$") == 0)
        {
            ReplaceInt64(out, int64_t(ReadHex64(text + 5)));
            return;
        }
        QXCreateString(out, text);
        return;
    }
    default:
        return;
    }
}

std::string JSON_Text(json_object* object)
{
    std::string text;
    AppendText(text, object);
    return text;
}

json_object* JSON_Parse(const char* text)
{
    if (!text) return nullptr;
    std::string widened;
    if (HasLongDigitRun(text))
    {
        widened = WidenLongIntegers(text);
        text = widened.c_str();
    }
    // json-c counts every value, scalars too, as a level: one more than the containers.
    json_tokener* tokener = json_tokener_new_ex(kJSONMaxDepth + 1);
    if (!tokener) return nullptr;
    json_object* object = json_tokener_parse_ex(tokener, text, -1);
    if (json_tokener_get_error(tokener) != json_tokener_success)
    {
        json_object_put(object);
        object = nullptr;
    }
    json_tokener_free(tokener);
    return object;
}

void DSMapToJSON(int32_t map, char** text)
{
    if (!text) return;
    DS_HookLock lock;
    CDS_Map* found = g_DSTableHooks.findMap ? g_DSTableHooks.findMap(map) : nullptr;
    if (!found) return;
    std::string json;
    AppendMap(json, found, nullptr);
    char* copy = static_cast<char*>(QXAlloc(json.size() + 1));
    std::memcpy(copy, json.c_str(), json.size() + 1);
    QXFree(*text);
    *text = copy;
}

int32_t JSONToDSMap(const char* text, int32_t map)
{
    JsonRelease tree{JSON_Parse(text)};
    if (!tree.object || json_object_get_type(tree.object) != json_type_object) return -1;
    DS_HookLock lock;
    if (map < 0) return json_parse(tree.object);
    if (CDS_Map* target = g_DSTableHooks.findMap ? g_DSTableHooks.findMap(map) : nullptr)
        json_parse_to_map(tree.object, target);
    return -1;
}

int32_t json_parse(json_object* object)
{
    DS_HookLock lock;
    auto* map = new CDS_Map();
    if (object && json_object_get_type(object) == json_type_object) json_parse_to_map(object, map);
    if (!g_DSTableHooks.storeMap)
    {
        delete map;
        return -1;
    }
    return g_DSTableHooks.storeMap(map);
}

void json_parse_to_map(json_object* object, CDS_Map* map)
{
    if (!object || !map || json_object_get_type(object) != json_type_object) return;
    DS_HookLock lock;
    json_object_object_foreach(object, name, member)
    {
        if (!member) continue; // a null member makes no entry
        RValue key{};
        SetUndefined(&key);
        RValue value{};
        SetUndefined(&value);
        QXCreateString(&key, name);
        DecodeValue(member, &value);
        map->Add(&key, &value);
        FREE_RValue(&key);
        FREE_RValue(&value);
    }
}

void json_parse_array_to_list(json_object* object, const char* key, CDS_List* list)
{
    if (!object || !list) return;
    if (key && !json_object_object_get_ex(object, key, &object)) return;
    if (!object || json_object_get_type(object) != json_type_array) return;
    DS_HookLock lock;
    const size_t count = json_object_array_length(object);
    for (size_t i = 0; i < count; ++i)
    {
        RValue value{};
        SetUndefined(&value);
        if (json_object* item = json_object_array_get_idx(object, i)) DecodeValue(item, &value);
        list->Add(&value);
        FREE_RValue(&value);
    }
}
