/*
 * Converts between script values and JSON text, with a json-c tree as the middle form in both
 * directions. Stringify has EncodeValue build a tree, with EncodeObject supplying object values
 * and their members going back to EncodeValue, and then prints it. Parse lets the tokener build a
 * tree, which json_parse walks recursively through its object and array cases, leaving scalars to
 * json_value. Each built-in owns its tree and releases it before raising an error.
 */
#include "Files/Javascript/JS_JSON.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Hooks.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Support/JSON.h"

namespace
{
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// Parsed members carry the enumerable bit, so EncodeObject lists them when a parsed object is
// stringified again.
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

struct TreeRelease
{
    void operator()(json_object* object) const { json_object_put(object); }
};
using Tree = std::unique_ptr<json_object, TreeRelease>;

struct TokenerRelease
{
    void operator()(json_tokener* tokener) const { json_tokener_free(tokener); }
};
} // namespace

json_object* EncodeObject(const RValue* value, bool* cycle)
{
    QXObjectBase* object = value->pObj;
    // An Array object is its elements in order, holes as null; its elements are not enumerable,
    // so listing its properties would lose them all.
    if (QXObjectBase* store = JS_ArrayElementStore(object))
    {
        json_object* elements = json_object_new_array();
        for (uint32_t i = 0; i < store->m_slotCount && store->m_slots; ++i)
        {
            const RValue* element = &store->m_slots[i];
            // json-c stands for JSON null with a null pointer, so a hole is added as nullptr. The
            // array takes over the reference to each element, so nothing is released here.
            json_object_array_add(
                elements, KIND_RValue(element) == VALUE_UNSET ? nullptr : EncodeValue(element, cycle));
        }
        return elements;
    }
    json_object* encoded = json_object_new_object();
    QXObject_PropertyNameIterator names(object, VALUE_FLAG_ENUMERABLE, false, false, nullptr, 0);
    OwnedValue name;
    while (names.Next(&name.v))
    {
        const char* text = RValue_Text(&name.v) ? RValue_Text(&name.v) : "";
        RValue member;
        JS_GetProperty(object, &member, text);
        // The new object takes over the encoded member and copies the key, so `name` may be
        // released by the next Next call.
        json_object_object_add(encoded, text, EncodeValue(&member, cycle));
    }
    return encoded;
}

void json_parse_jsarray(json_object* array, RValue* result)
{
    const int32_t count = int32_t(json_object_array_length(array));
    OwnedValue made;
    // The elements from json_object_array_get_idx are borrowed from the tree, so they are not
    // released here.
    JS_NewArrayOf(&made.v, count, kHidden,
                  [&](int32_t i, RValue* element)
                  { json_parse(json_object_array_get_idx(array, size_t(i)), element); });
    // The old result is dropped only once the whole array is built; `made` gives up its own hold
    // on leaving.
    FREE_RValue(result);
    COPY_RValue(result, &made.v);
}

void json_parse_to_object(json_object* object, RValue* result)
{
    OwnedValue made;
    made.v.pObj = JS_NewPlainObject();
    made.v.kind = VALUE_OBJECT;
    QXObjectBase* target = made.v.pObj;
    json_object_object_foreach(object, name, member)
    {
        OwnedValue parsed;
        json_parse(member, &parsed.v);
        // Opened after the member is parsed, so the scope covers just this Add; a nested object
        // has already opened and closed its own.
        ContextStackScope context(target);
        target->Add(name, parsed.v, kAll);
    }
    FREE_RValue(result);
    COPY_RValue(result, &made.v);
}

void json_parse(json_object* object, RValue* result)
{
    switch (object ? json_object_get_type(object) : json_type_null)
    {
    case json_type_object:
        json_parse_to_object(object, result);
        return;
    case json_type_array:
        json_parse_jsarray(object, result);
        return;
    default:
        json_value(object, result);
        return;
    }
}

BUILTIN_ROUTINE(JS_JSON_stringify)
{
    bool cycle = false;
    Tree tree(EncodeValue(JS_Argument(argc, args, 0), &cycle));
    if (cycle)
    {
        // Released before the raise, so that the release does not depend on the raise returning.
        tree.reset();
        JSThrowTypeError("NoMessage");
        return;
    }
    QXCreateString(&result, JSON_Text(tree.get()).c_str());
}

BUILTIN_ROUTINE(JS_JSON_parse)
{
    OwnedValue text;
    const int status = F_JS_ToString(&text.v, JS_Argument(argc, args, 0));
    // A thrown value is already unwinding, so no second error is raised over it.
    if (status == JS_STATUS_THROWING) return;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* json = RValue_Text(&text.v) ? RValue_Text(&text.v) : "";
    std::unique_ptr<json_tokener, TokenerRelease> tokener(json_tokener_new());
    // Length -1: the text ends with its zero, so a bare number, true or null is complete.
    Tree tree(json_tokener_parse_ex(tokener.get(), json, -1));
    const size_t end = json_tokener_get_parse_end(tokener.get());
    // Tested before the tokener's error, so a refused character inside the text also gets the
    // position message: "{} x" stops at 3 of 4 characters, and "[1,x]" at 3 of 5. The general
    // message below is left for errors met at the end of the text, as with "[1".
    if (end < std::strlen(json))
    {
        char message[128];
        std::snprintf(message, sizeof message,
                      "JSON.parse - unexpected non-whitespace character at pos %d of input", int(end));
        tree.reset();
        tokener.reset();
        JSThrowSyntaxError(message);
        return;
    }
    // The tokener's status decides, not the tree pointer: the valid text "null" also gives a null
    // tree.
    const bool failed = json_tokener_get_error(tokener.get()) != json_tokener_success;
    tokener.reset();
    if (failed)
    {
        tree.reset();
        JSThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    OwnedValue parsed;
    json_parse(tree.get(), &parsed.v);
    tree.reset();
    FREE_RValue(&result);
    COPY_RValue(&result, &parsed.v);
}

void JS_JSONObjectSetup()
{
    QXObjectBase* json = JS_NewBuiltinPrototype("JSON", nullptr);
    static const JS_BuiltinRow kRows[] = {
        {"parse", JS_JSON_parse, 0, kHidden},
        {"stringify", JS_JSON_stringify, 0, kHidden},
    };
    JS_AddBuiltinRows(json, kRows);
    JS_AddGlobal("JSON", json, 0);
}
