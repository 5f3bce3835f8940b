#pragma once
// The JSON object of script-object projects: stringify through EncodeValue and the runtime's
// JSON text, parse through the json-c tokener into structs and Array objects.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

struct json_object;
class CInstance;

// A new json-c object of an object value's enumerable own properties (accessors encoded as the
// objects they are, not called), each by EncodeValue; an Array object gives a json-c array of its
// elements (holes null). `cycle` as EncodeValue's.
json_object* EncodeObject(const RValue* value, bool* cycle);
// `*result` from a json-c value: an object a new struct (members with attributes 7, in member
// order), an array a new Array object (elements with attributes 6), a scalar by json_value.
void json_parse(json_object* object, RValue* result);
// The array case of json_parse on its own.
void json_parse_jsarray(json_object* array, RValue* result);
// The object case of json_parse on its own.
void json_parse_to_object(json_object* object, RValue* result);

// JSON.stringify(value): the runtime's JSON text of the value; a struct, Array or container met
// again inside itself raises TypeError "NoMessage".
BUILTIN_ROUTINE(JS_JSON_stringify);
// JSON.parse(text): the value of the JSON text. Text left over raises SyntaxError "JSON.parse -
// unexpected non-whitespace character at pos %d of input"; text json-c refuses or leaves
// unfinished "JSON.parse - error parsing input data".
BUILTIN_ROUTINE(JS_JSON_parse);
