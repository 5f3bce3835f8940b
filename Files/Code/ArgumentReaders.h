#pragma once
// A built-in's arguments as its rows read them. The call gives a count and that many values; a
// row that reads an argument the call did not give reads undefined instead of whatever lies past
// the caller's values, so the typed reader raises its usual error ("... incorrect type
// (undefined) ...") and the bool reader reads false. Rows that give a missing argument a default
// test Has() first.
#include <cstdint>

#include "Files/Code/RValue.h"

class ArgumentView
{
public:
    // Borrows `args` for the view's life; a null array counts as no arguments.
    ArgumentView(int argc, const RValue* args) : m_args(args), m_count(args && argc > 0 ? argc : 0) {}

    int Count() const { return m_count; }
    bool Has(int index) const { return index >= 0 && index < m_count; }
    // Argument `index`, or a shared undefined value when the call did not give it.
    const RValue& operator[](int index) const;

    // The typed readers of RValue.h (QXGetInt32 and the rest) on argument `index`, naming it
    // `index + 1` in their messages.
    int32_t Int32(int index) const;
    uint32_t Uint32(int index) const;
    int64_t Int64(int index) const;
    double Real(int index) const;
    float Float(int index) const;
    bool Bool(int index) const;
    void* Ptr(int index) const;
    int64_t PtrOrInt(int index) const;
    const char* String(int index) const;

private:
    const RValue* m_args;
    int m_count;
};
