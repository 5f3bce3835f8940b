#include "Files/Object/ObjectNames.h"

const char* Object_Name(int32_t)
{
    // STUB(object types): the name of an object of the object table.
    return "<undefined>";
}
