// Placeholders for the String, RegExp and Array objects until their own files define them: the
// set-up makes nothing and the routines leave their result as it was. Delete each definition
// here when its real one lands.
#include "Files/Javascript/JS_Builtins.h"

void JS_ArrayObjectSetup() {}
void JS_StringSetup() {}
void JS_RegExpObjectSetup() {}
void JS_String(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSArrayCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
