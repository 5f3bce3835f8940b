#include "Files/Support/JSON.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/NumberText.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_JSON.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"

namespace
{
// The structs and arrays the encoding on this thread is inside, outermost first.
thread_local std::vector<const void*> t_encodePath;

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

json_object* Cycle(bool* cycle)
{
    if (cycle) *cycle = true;
    return nullptr;
}

json_object* EncodeList(CDS_List* list, bool* cycle)
{
    if (DS_MarkWalk::IsInside(list)) return Cycle(cycle);
    DS_MarkWalk walk(list);
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list->m_count; ++i)
        json_object_array_add(array, EncodeValue(&list->m_pValues[i], cycle));
    return array;
}

json_object* EncodeEngineArray(const RValue* value, bool* cycle)
{
    RefDynamicArrayOfRValue* items = value->pArray;
    json_object* array = json_object_new_array();
    if (!items || !items->m_Array) return array;
    EncodePathEntry entry(items);
    if (!entry.entered)
    {
        json_object_put(array);
        return Cycle(cycle);
    }
    for (int32_t i = 0; i < items->length; ++i)
        json_object_array_add(array, EncodeValue(&items->m_Array[i], cycle));
    return array;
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

void AppendEscaped(std::string& out, const char* text)
{
    out.push_back('"');
    for (const auto* at = reinterpret_cast<const unsigned char*>(text); *at; ++at)
    {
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
            if (*at < 32)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u00%02x", *at);
                out += escape;
            }
            else
                out.push_back(char(*at));
        }
    }
    out.push_back('"');
}

void AppendText(std::string& out, json_object* object)
{
    switch (object ? json_object_get_type(object) : json_type_null)
    {
    case json_type_boolean:
        out += json_object_get_boolean(object) ? "true" : "false";
        return;
    case json_type_double:
        out += NumberText_Format("%.*lf", 6, json_object_get_double(object));
        return;
    case json_type_int:
    {
        char text[24];
        std::snprintf(text, sizeof text, "%d", json_object_get_int(object));
        out += text;
        return;
    }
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
} // namespace

json_object* EncodeDSMap(CDS_Map* map, bool* cycle)
{
    if (DS_MarkWalk::IsInside(map)) return Cycle(cycle);
    DS_MarkWalk walk(map);
    json_object* object = json_object_new_object();
    for (int32_t b = 0; b < map->m_bucketCount; ++b)
    {
        for (MapNode* node = map->m_pBuckets[b].m_pFirst; node; node = node->m_pNext)
        {
            const RValue& key = node->m_store.m_key;
            const char* name = KIND_RValue(&key) == VALUE_STRING ? RValue_Text(&key) : nullptr;
            char* formed = nullptr;
            if (!name)
            {
                char* position = nullptr;
                int capacity = 0;
                STRING_RValue(&position, &formed, &capacity, &key);
                name = formed ? formed : "";
            }
            json_object_object_add(object, name, EncodeValue(&node->m_store.m_value, cycle));
            QXFree(formed);
        }
    }
    return object;
}

json_object* EncodeValue(const RValue* value, bool* cycle)
{
    DS_HookLock lock;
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

void json_value(json_object* object, RValue* out)
{
    switch (object ? json_object_get_type(object) : json_type_null)
    {
    case json_type_null:
        FREE_RValue(out);
        return;
    case json_type_boolean:
        FREE_RValue(out);
        out->val = json_object_get_boolean(object) ? 1 : 0;
        out->kind = VALUE_REAL;
        return;
    case json_type_double:
    case json_type_int:
        FREE_RValue(out);
        out->val = json_object_get_double(object);
        out->kind = VALUE_REAL;
        return;
    case json_type_string:
    {
        const char* text = json_object_get_string(object);
        const size_t length = std::strlen(text);
        if (length > 10 && std::strncmp(text, "@i64@", 5) == 0 &&
            std::strcmp(text + length - 5, "$i64$") == 0)
        {
            unsigned long long bits = 0;
            std::sscanf(text, "@i64@%llx", &bits);
            FREE_RValue(out);
            out->v64 = int64_t(bits);
            out->kind = VALUE_INT64;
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
