#pragma once
// Regular expressions: the RegExp object (a pattern compiled by PCRE without UTF-8 mode, so it
// matches the bytes of the UTF-8 text), its exec, test and toString, and the String methods that
// take patterns (match, replace, search, split). Every offset these report ("lastIndex",
// "index", search results, replacer positions) counts bytes. Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
class QXObjectBase;

// new RegExp(pattern, flags) and RegExp(pattern, flags): `result` becomes a new RegExp object
// with "source", "global", "ignoreCase", "multiline" (attributes 0) and "lastIndex" 0
// (attributes 4). A RegExp pattern gives its source and flags (a flags argument then raises
// TypeError "flags is not undefined at RegExp construction"); flags other than g, i, m or a
// repeated one raise SyntaxError "malformed flags in RegExp"; a pattern PCRE refuses raises
// SyntaxError with PCRE's message.
BUILTIN_ROUTINE(JS_RegExp);
BUILTIN_ROUTINE(F_JSRegExpCall);

// The search step of the pattern operations: the first match in `text` (`length` bytes) from
// `start` on, each failed attempt retried one byte further. On a match "lastIndex" becomes its
// end (throwing), `*count` the substring count (a full vector counts size / 3) and the end is
// returned; otherwise "lastIndex" becomes 0 and the answer is -1. `vector` holds `size` ints.
int DoRegExpExec(QXObjectBase* regexp, const char* text, int32_t length, int* vector, int size, int* count,
                 int32_t start);

// RegExp prototype methods; self must be a RegExp object (else TypeError "NoMessage").
BUILTIN_ROUTINE(JS_RegExp_prototype_exec);
BUILTIN_ROUTINE(JS_RegExp_prototype_test);
BUILTIN_ROUTINE(JS_RegExp_prototype_toString);

// String prototype methods with patterns; self is the this object, converted to its text.
BUILTIN_ROUTINE(JS_String_prototype_match);
BUILTIN_ROUTINE(JS_String_prototype_replace);
BUILTIN_ROUTINE(JS_String_prototype_search);
BUILTIN_ROUTINE(JS_String_prototype_split);

// Builds the RegExp prototype and constructor and adds "RegExp" to the global object.
void JS_RegExpObjectSetup();
