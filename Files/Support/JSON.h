#pragma once
// Script values to and from json-c trees, and the runtime's own JSON text of such a tree. The
// text has one fixed shape, which save files store: objects "{ \"a\": 1, \"b\": 2 }" and "{ }",
// arrays "[ 1, 2 ]" and "[ ]", doubles "%lf", ints "%d", strings with \b \t \n \r \" \/ \\ and
// \u00xx escapes and bytes from 128 copied. json-c parses; it never prints.
#include <string>

#include "Files/Code/RValue.h"

struct json_object;
class CDS_Map;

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
// runtime's text form), the value by EncodeValue.
json_object* EncodeDSMap(CDS_Map* map, bool* cycle = nullptr);
// `*out` (its old content released) from a json-c scalar: null (or no value) undefined, a boolean
// the real 1 or 0, a number a real, "@i64@<hex>$i64$" (over 10 characters) an int64, any other
// text a new string. An object or array leaves `*out` as it was.
void json_value(json_object* object, RValue* out);
// The runtime's JSON text of a json-c value (null prints "null").
std::string JSON_Text(json_object* object);
