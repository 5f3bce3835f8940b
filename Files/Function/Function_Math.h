#pragma once
// The maths family: type tests, conversions, methods, arrays and the UTF-8 string built-ins,
// registered by InitMathFunctions. Main thread only.
//
// String rows count characters from 1 (the "string_byte_" rows count bytes), read their texts
// with QXGetString and never read outside a text however malformed its UTF-8 is. A row whose
// result would pass g_MaxDecompressedSize bytes raises "<row>: result too long" before it
// allocates anything. The array rows write into the array they are given, in place, without the
// copy-on-write copy; arrays keep ARRAY_MAX_LENGTH.

// Registers the family's rows in their fixed order. Once, at start-up, between the game and the
// graphics families.
void InitMathFunctions();
