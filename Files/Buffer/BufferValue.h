#pragma once
// Conversions between script values and buffer bytes, shared by the buffer sources.
#include <cstdint>

#include "Files/Buffer/Buffer.h"

struct BufferValueBytesOut
{
    uint8_t local[8];     // fixed-width values
    const uint8_t* bytes; // local, or a text owned by the value or the scratch area
    int64_t length;       // bytes to store
};

// The bytes `value` is stored as with `type` (string: text and NUL; text: no NUL). The fill
// rule reads every integer type with QXGetInt32. False for a bad type or a missing text. The
// argument readers may raise a runtime error.
bool BufferValueBytes(eBuffer_Type type, const RValue* value, bool fillRule, BufferValueBytesOut& out);
