#pragma once
// The Object constructor, its static methods and the Object prototype's methods of script-object
// projects, and the text form of structs that every game uses. Each routine is a built-in
// (result, self = the this object, other, argument count, arguments); a missing argument reads as
// undefined.

#include "Files/Code/Function.h"
class CInstance;
class QXObjectBase;
struct RValue;

// Object(value) called: a new plain object for no argument, undefined or null; else F_JSToObject.
BUILTIN_ROUTINE(F_JSObjectCall);
// ToObject of argument 1 by its whole kind word: real and int32 a Number object, string a String
// object, bool a Boolean object, an object a counted copy; undefined and null make nothing and
// answer 1; any other kind (int64 included) raises "Calling ToObject on an unhandled type %d".
int F_JSToObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// new Object(value): primitives through F_JS_ToObject (failure: TypeError "Could not convert
// argument to new Object"), an object value a counted copy, anything else a new plain object.
BUILTIN_ROUTINE(F_JSObjectConstructor_Internal);

// Statics of Object. Each but create needs an object as argument 1 (else TypeError "NoMessage").
BUILTIN_ROUTINE(F_JS_Object_getPrototypeOf);
BUILTIN_ROUTINE(F_JS_Object_getOwnPropertyDescriptor);
BUILTIN_ROUTINE(F_JS_Object_getOwnPropertyNames);
BUILTIN_ROUTINE(F_JS_Object_create);
BUILTIN_ROUTINE(F_JS_Object_defineProperty);
BUILTIN_ROUTINE(F_JS_Object_defineProperties);
BUILTIN_ROUTINE(F_JS_Object_seal);
BUILTIN_ROUTINE(F_JS_Object_freeze);
BUILTIN_ROUTINE(F_JS_Object_preventExtensions);
BUILTIN_ROUTINE(F_JS_Object_isSealed);
BUILTIN_ROUTINE(F_JS_Object_isFrozen);
BUILTIN_ROUTINE(F_JS_Object_isExtensible);
BUILTIN_ROUTINE(F_JS_Object_keys);

// Methods of the Object prototype.
// "[object <class name>]".
BUILTIN_ROUTINE(F_JS_Object_prototype_toString);
// Calls self's "toString" (found without getters) with self as this.
BUILTIN_ROUTINE(F_JS_Object_prototype_toLocaleString);
BUILTIN_ROUTINE(F_JS_Object_prototype_valueOf);
BUILTIN_ROUTINE(F_JS_Object_prototype_hasOwnProperty);
BUILTIN_ROUTINE(F_JS_Object_prototype_isPrototypeOf);
// A real, not a bool: 1 for an own enumerable property that does not hold undefined, else 0.
BUILTIN_ROUTINE(F_JS_Object_prototype_propertyIsEnumerable);

// The text form of a struct, every game's struct "toString": "{ name : value, ... }" over the
// property hash in entry order (internal and hidden names included, unset entries skipped), the
// values in the runtime's text form ("undefined" for undefined). An empty struct gives "{  }".
BUILTIN_ROUTINE(F_KSC_Object_prototype_toString);
// A dump of the object's own properties, "name = value\n" each (internal names included), as a
// new engine-heap text the caller frees with QXStrFree; "" for an object without properties.
char* ObjectBaseToString(QXObjectBase* object);
