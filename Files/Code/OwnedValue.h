#pragma once
// A value owned by one scope: undefined at first, released (strings, arrays, owned pointers) on
// every way out of the scope, an error included.
#include "Files/Code/RValue.h"

struct OwnedValue
{
    RValue v;
    OwnedValue() { SetUndefined(&v); }
    explicit OwnedValue(double real) { SetReal(&v, real); }
    // A new shared string holding a copy of `text` (null reads as empty).
    explicit OwnedValue(const char* text) : OwnedValue() { QXCreateString(&v, text ? text : ""); }
    ~OwnedValue() { FREE_RValue(&v); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
};
