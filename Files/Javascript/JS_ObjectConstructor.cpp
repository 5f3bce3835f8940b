/*
 * Builds a fresh plain object and stores it in the caller's released result.
 */
#include "Files/Javascript/JS_ObjectConstructor.h"

#include "Files/Code/RValue.h"
#include "Files/Javascript/JS_Properties.h"

BUILTIN_ROUTINE(JS_StandardBuiltInObjectConstructor)
{
    FREE_RValue(&result);
    result.pObj = JS_NewPlainObject();
    result.kind = VALUE_OBJECT;
}
