#pragma once
// The three-way comparison of two script values that containers search and sort by and the
// compiled comparison operators use, the container epsilon, and the value records of the
// container text forms.
#include <atomic>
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

class CStream;

// The container epsilon: every container search, equality test and sort compares numbers with
// it. 1e-08 at start; set on the main thread, read also by the map entry points of other threads.
extern std::atomic<double> theprec;
// Stores the magnitude of `precision` as the container epsilon and returns the stored value.
double DS_SetPrecision(double precision);

// Value records: one script value in a container's text form. Current records carry every
// kind that has a text form; old and oldest records come from texts of earlier versions.
enum ValueRecordMode : int32_t
{
    RECORD_CURRENT = 0,
    RECORD_OLDEST = 1, // the legacy flag of the read built-ins
    RECORD_OLD = 2,    // texts whose version ends in 1
};
// Arrays nested deeper than this are refused by ReadValue and written as undefined by
// WriteValue, so a record never recurses without bound.
constexpr int kMaxRecordNesting = 256;

// Appends the current record of `value` to `stream`: the kind (low 24 bits of the kind word,
// never the container marks), then its payload. A kind without a record form writes its kind
// alone and prints a line on the debug console.
void WriteValue(CStream* stream, const RValue* value);
// Releases `value` and replaces it with the record read from `stream` in `mode`. Payloads that
// cannot be trusted are not restored: a ptr reads as a null ptr, and an old record of an
// object, accessor, vector, iterator or unknown kind reads as undefined. False when the record
// is refused (an element count that is negative or needs more bytes than are left, arrays
// nested deeper than kMaxRecordNesting); `value` is then undefined. A stream that ends early
// reads zeros.
bool ReadValue(RValue* value, CStream* stream, int32_t mode);
// The record mode of a container text: oldest with `legacy`, else old for a version ending
// in 1 and current for one ending in 2.
int32_t RecordModeFor(int32_t version, bool legacy);
