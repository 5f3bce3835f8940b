#pragma once
// Object type names for error reports and built-ins.
#include <cstdint>

// The object type's name, "<undefined>" when the index names no object type. The text lives as
// long as the object table.
const char* Object_Name(int32_t index);
