#pragma once
// A value owned by one scope: undefined at first, released (strings, arrays, owned pointers) on
// every way out of the scope, an error included.
#include "Files/Code/RValue.h"

struct OwnedValue
{
    RValue v;
    OwnedValue()
    {
        v.v64 = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
    }
    explicit OwnedValue(double real) : OwnedValue()
    {
        v.kind = VALUE_REAL;
        v.val = real;
    }
    // A new shared string holding a copy of `text` (null reads as empty).
    explicit OwnedValue(const char* text) : OwnedValue() { QXCreateString(&v, text ? text : ""); }
    ~OwnedValue() { FREE_RValue(&v); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
};
