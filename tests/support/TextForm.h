#pragma once
// The text form of a value as string() writes it, taken into a std::string.
#include <string>

#include "Files/Code/QXAlloc.h"
#include "Files/Code/RValue.h"

// Converts `value` with STRING_RValue into a fresh block, which is freed before returning.
inline std::string TextOf(const RValue* value)
{
    char* start = nullptr;
    char* position = nullptr;
    int capacity = 0;
    STRING_RValue(&position, &start, &capacity, value);
    std::string text = start ? std::string(start, position) : std::string();
    QXFree(start);
    return text;
}
