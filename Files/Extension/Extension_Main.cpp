#include "Files/Extension/Extension_Main.h"

bool Extension_Initialize()
{
    return true;
}

bool Extension_Finalize()
{
    return true;
}
