#pragma once
// The three-way comparison of two script values that containers search and sort by and the
// compiled comparison operators use.
#include <cstdint>

#include "Files/Code/RValue.h"

// -1 when a counts as less, 0 as equal, 1 as greater. Numbers (real, bool, int32, int64) within
// `epsilon` of each other are equal, a NaN equals every real, and a real meets an int32 in single
// precision; a string meets a number through the string's conversion, exactly. Pairs without an
// order give a fixed answer (undefined below any number both ways, see the kind-pair table in
// the source). With `raiseErrors`, an array against a number, bool or object and a string that
// does not convert raise a runtime error (QXError) instead of answering 1. Both values are
// only read; the kind's container marks never matter.
int32_t QXCompareVal(const RValue* a, const RValue* b, double epsilon, bool raiseErrors);
