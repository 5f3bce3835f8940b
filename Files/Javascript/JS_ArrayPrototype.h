#pragma once
// The methods of the Array prototype. The generic ones (toString, join, toLocaleString, concat,
// pop, push, reverse, shift, slice, splice) work through "length" and index-named properties,
// so they serve any object that has them; the store methods (unshift, sort, the iteration
// methods, reduce, reduceRight, indexOf, lastIndexOf) work on an Array's element store and raise
// TypeError "NoMessage" on a self without one. Each is a built-in (result, self, other, argument
// count, arguments); a missing argument counts as undefined. Main thread only.
#include "Files/Code/RValue.h"

class CInstance;

void JS_Array_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc,
                                       RValue* args);
void JS_Array_prototype_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_join(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_pop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_push(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_reverse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_shift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_sort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_splice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_unshift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc,
                                    RValue* args);
void JS_Array_prototype_every(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_some(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_forEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_reduceRight(RValue& result, CInstance* self, CInstance* other, int argc,
                                    RValue* args);

// Builds the Array prototype and constructor and adds "Array" to the global object.
void JS_ArrayObjectSetup();
