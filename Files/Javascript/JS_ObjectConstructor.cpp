#include "Files/Javascript/JS_ObjectConstructor.h"

#include "Files/Code/RValue.h"
#include "Files/Javascript/JS_Properties.h"

void JS_StandardBuiltInObjectConstructor(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    FREE_RValue(&result);
    result.pObj = JS_NewPlainObject();
    result.kind = VALUE_OBJECT;
}
