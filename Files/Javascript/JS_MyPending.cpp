#include "Files/Javascript/JS_Builtins.h"
void JS_DateObjectSetup() {}
void JS_JSONObjectSetup() {}
