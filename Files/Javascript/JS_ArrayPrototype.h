#pragma once
// The methods of the Array prototype. The generic ones (toString, join, toLocaleString, concat,
// pop, push, reverse, shift, slice, splice) work through "length" and index-named properties,
// so they serve any object that has them; the store methods (unshift, sort, the iteration
// methods, reduce, reduceRight, indexOf, lastIndexOf) work on an Array's element store and raise
// TypeError "NoMessage" on a self without one. Each is a built-in (result, self, other, argument
// count, arguments); a missing argument counts as undefined. Main thread only.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

BUILTIN_ROUTINE(JS_Array_prototype_toString);
BUILTIN_ROUTINE(JS_Array_prototype_toLocaleString);
BUILTIN_ROUTINE(JS_Array_prototype_concat);
BUILTIN_ROUTINE(JS_Array_prototype_join);
BUILTIN_ROUTINE(JS_Array_prototype_pop);
BUILTIN_ROUTINE(JS_Array_prototype_push);
BUILTIN_ROUTINE(JS_Array_prototype_reverse);
BUILTIN_ROUTINE(JS_Array_prototype_shift);
BUILTIN_ROUTINE(JS_Array_prototype_slice);
BUILTIN_ROUTINE(JS_Array_prototype_sort);
BUILTIN_ROUTINE(JS_Array_prototype_splice);
BUILTIN_ROUTINE(JS_Array_prototype_unshift);
BUILTIN_ROUTINE(JS_Array_prototype_indexOf);
BUILTIN_ROUTINE(JS_Array_prototype_lastIndexOf);
BUILTIN_ROUTINE(JS_Array_prototype_every);
BUILTIN_ROUTINE(JS_Array_prototype_some);
BUILTIN_ROUTINE(JS_Array_prototype_forEach);
BUILTIN_ROUTINE(JS_Array_prototype_map);
BUILTIN_ROUTINE(JS_Array_prototype_filter);
BUILTIN_ROUTINE(JS_Array_prototype_reduce);
BUILTIN_ROUTINE(JS_Array_prototype_reduceRight);

// Builds the Array prototype and constructor and adds "Array" to the global object.
void JS_ArrayObjectSetup();
