#pragma once
// Row arguments written as plain numbers, texts and values: CallRow(name, A({1.0, "text", v})).
#include <initializer_list>
#include <vector>

#include "Files/Code/ValueTestSupport.h"

struct Arg
{
    TestValue value;
    Arg(double number) : value(Real(number)) {}
    Arg(const char* text) : value(Str(text)) {}
    Arg(const TestValue& given) : value(given) {}
};

inline std::vector<TestValue> Values(const std::vector<Arg>& args)
{
    std::vector<TestValue> out;
    for (const Arg& arg : args)
        out.push_back(arg.value);
    return out;
}

inline std::vector<TestValue> A(std::initializer_list<Arg> args)
{
    return Values(std::vector<Arg>(args));
}
