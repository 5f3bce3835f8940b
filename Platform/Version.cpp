// Build identification of the runtime.
#include "Platform/Version.h"

const char* Runner_VersionString()
{
    return "1.0.401.32908";
}
