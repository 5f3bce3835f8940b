#pragma once
// Helpers for the value tests: values of every kind, and the message or fallback of an error.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Instance/Array.h"

// A value owned by the test: copied and released by the value rules.
struct TestValue
{
    RValue v;

    TestValue() { Set(VALUE_UNDEFINED, 0); }
    TestValue(const TestValue& other)
    {
        v.v64 = 0; // kinds without payload copy none
        COPY_RValue(&v, &other.v);
    }
    TestValue& operator=(const TestValue& other)
    {
        ASSIGN_RValue(&v, &other.v);
        return *this;
    }
    ~TestValue() { FREE_RValue(&v); }

    void Set(uint32_t kind, int64_t payload)
    {
        v.v64 = payload;
        v.flags = 0;
        v.kind = kind;
    }
};

inline TestValue Kind(uint32_t kind, int64_t payload = 0)
{
    TestValue t;
    t.Set(kind, payload);
    return t;
}

inline TestValue Real(double d)
{
    TestValue t;
    t.Set(VALUE_REAL, 0);
    t.v.val = d;
    return t;
}

inline TestValue Bool(double d)
{
    TestValue t = Real(d);
    t.v.kind = VALUE_BOOL;
    return t;
}

inline TestValue Int32(int32_t i, uint32_t highHalf = 0)
{
    return Kind(VALUE_INT32,
                static_cast<int64_t>((static_cast<uint64_t>(highHalf) << 32) | static_cast<uint32_t>(i)));
}

inline TestValue Int64(int64_t i)
{
    return Kind(VALUE_INT64, i);
}

inline TestValue Ptr(uint64_t address)
{
    return Kind(VALUE_PTR, static_cast<int64_t>(address));
}

inline TestValue Str(const char* text)
{
    TestValue t;
    QXCreateString(&t.v, text);
    return t;
}

// A real whose kind word carries `mark` (KIND_MARK_DS_MAP or KIND_MARK_DS_LIST).
inline TestValue Marked(double number, uint32_t mark)
{
    TestValue t = Real(number);
    t.v.kind |= mark;
    return t;
}

// A new array holding copies of `elements` (the collector's object world must be up).
inline TestValue ArrayOf(const std::vector<TestValue>& elements)
{
    TestValue t;
    t.v.pArray = ARRAY_RefAlloc();
    t.v.kind = VALUE_ARRAY;
    for (size_t i = 0; i < elements.size(); ++i)
        SET_RValue_Array(&t.v, const_cast<RValue*>(&elements[i].v), int32_t(i));
    return t;
}

// A string value without a record.
inline TestValue NoRecordString()
{
    return Kind(VALUE_STRING, 0);
}

inline double NaN()
{
    return std::nan("");
}

inline double NegativeNaN()
{
    return -std::nan("");
}

// The message the call raised, or "" when it raised none.
template <typename F> std::string ErrorOf(F call)
{
    try
    {
        call();
    }
    catch (const QXKSCException& e)
    {
        return e.Message() ? e.Message() : "";
    }
    return "";
}

// Runs the call with errors suppressed; `raised` tells whether it reported an error.
template <typename F> auto Suppressed(F call, bool* raised)
{
    struct Restore
    {
        ~Restore() { g_fSuppressErrors = false; }
    } restore;
    g_fSuppressErrors = true;
    Code_Error_Occured = false;
    auto result = call();
    *raised = Code_Error_Occured;
    Code_Error_Occured = false;
    return result;
}
