#pragma once
// A script value a benchmark owns and may copy (into vectors, out of helpers): undefined, a
// real or a new string at first, released when it goes.
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"

struct Value
{
    RValue v{};
    Value() { v.kind = VALUE_UNDEFINED; }
    explicit Value(double real) { v.val = real; }
    explicit Value(const char* text) { QXCreateString(&v, text); }
    Value(const Value& other) : Value() { COPY_RValue(&v, &other.v); }
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
};
