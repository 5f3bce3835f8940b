#pragma once
// Script values to and from json-c trees, and the runtime's own JSON text of such a tree. The
// text has one fixed shape, which save files store: objects "{ \"a\": 1, \"b\": 2 }" and "{ }",
// arrays "[ 1, 2 ]" and "[ ]", doubles "%lf", ints "%d", strings with \b \t \n \r \" \/ \\ and
// \u00xx escapes and bytes from 128 copied, and the non-finite doubles NaN, Infinity and
// -Infinity, which json-c reads back. json-c parses; it never prints.
//
// Nesting: what the encoder writes the reader reads. Containers nest at most kJSONMaxDepth levels
// (the outermost counts as one); the encoder writes a deeper container as null, and the reader
// refuses deeper text. No walk of either side can overflow the stack.
#include <cstdint>
#include <string>

#include "Files/Code/RValue.h"

struct json_object;
class CDS_List;
class CDS_Map;

constexpr int kJSONMaxDepth = 256;

// A new json-c value for one script value (the caller releases it with json_object_put; null
// stands for JSON null): a number marked as a ds_map or ds_list handle gives that container
// (null when the handle names none); reals doubles; strings strings; engine arrays arrays; ptr
// its "%p" text; undefined null; objects EncodeObject; int32 ints; int64 an int inside the int32
// range, else a double when one holds it exactly, else the text "@i64@<hex>$i64$"; bools booleans;
// anything else null. Runs under the container lock.
// A struct, array or container met again while inside its own encoding is not descended into:
// it encodes as null and `*cycle` (when given) is set.
json_object* EncodeValue(const RValue* value, bool* cycle = nullptr);
// One member per map entry in the map's iteration order: the key's text (a non-string key in the
// runtime's text form), the value by EncodeValue. Two entries giving one member name keep the
// later value, at the later entry's place.
json_object* EncodeDSMap(CDS_Map* map, bool* cycle = nullptr);
// `*out` (its old content released) from a json-c scalar: null (or no value) undefined, a boolean
// the real 1 or 0, a number a real, "@i64@<hex>$i64$" (over 10 characters) an int64 of the
// hexadecimal part's low 64 bits (0 when it has no digits), any other text a new string. An
// object or array leaves `*out` as it was.
void json_value(json_object* object, RValue* out);
// The runtime's JSON text of a json-c value (null prints "null").
std::string JSON_Text(json_object* object);

// The json-c value of `text`, read as the runtime reads JSON: json-c's reader (not strict:
// comments, single quotes, NaN and Infinity are taken), nesting up to kJSONMaxDepth containers,
// and an integer literal of 19 or more digits read as the double of its digits (json-c would
// clamp one beyond 64 bits to the 64-bit bounds). Text after the value is ignored. Null when the
// text is refused (or is null). The caller releases the value with json_object_put.
json_object* JSON_Parse(const char* text);

// The JSON text of map handle `map` into `*text`: when the handle names a map, the old text
// `*text` holds (when not null) is freed with QXFree and a new engine-heap copy of the map's text
// is stored there; otherwise `*text` is left as it is. Under the container lock.
void DSMapToJSON(int32_t map, char** text);
// Parses `text` (no wrapping, no byte-order-mark cut); -1 without taking the lock when it is
// refused or is not a JSON object. Otherwise, under the container lock: `map` < 0 decodes it into
// a new map and returns its handle; `map` >= 0 adds its members to that map (a key present keeps
// its value) and returns -1.
int32_t JSONToDSMap(const char* text, int32_t map);
// A new map of a JSON object's members (json_parse_to_map), stored under a new handle after it
// is filled; its handle (-1 when no handle can be had: the map is deleted). Under the lock.
int32_t json_parse(json_object* object);
// One entry per member of a JSON object, string keys: objects become new maps and arrays new
// lists, stored as reals holding their handles with the map or list mark; null members are left
// out; scalars by json_value. Call under the container lock.
void json_parse_to_map(json_object* object, CDS_Map* map);
// Appends one element per item of a JSON array (a null item is undefined), each as
// json_parse_to_map stores a member; with `key`, the array is the object's member of that name.
// Call under the container lock.
void json_parse_array_to_list(json_object* object, const char* key, CDS_List* list);
