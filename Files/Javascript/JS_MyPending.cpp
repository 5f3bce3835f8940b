/*
 * Empty definitions: the setups register nothing, and the last two routines leave their result as
 * it was.
 */
#include "Files/Javascript/JS_Builtins.h"
void JS_ObjectSetup() {}
void JS_MathObjectSetup() {}
void JS_BooleanObjectSetup() {}
void JS_NumberObjectSetup() {}
void JS_DateObjectSetup() {}
void JS_JSONObjectSetup() {}
void F_JSBooleanConstruct(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Number_Constructor(RValue&, CInstance*, CInstance*, int, RValue*) {}
