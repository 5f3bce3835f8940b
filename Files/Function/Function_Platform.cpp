#include "Files/Function/Function_Platform.h"

#include "Files/Function/Function_Device.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_Values.h"

namespace
{
// Each getter ignores self and the index and reads a real.
template <double (*Read)()> bool GetPlatformReal(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Read());
    return true;
}

double Platform()
{
    return 1; // os_macosx: the platform the runtime identifies itself as
}

double Device()
{
    return GetDeviceM();
}

double Browser()
{
    return -1; // browser_not_a_browser
}

constexpr BuiltinVariableRow kVariableRows[] = {
    {"os_type", GetPlatformReal<Platform>, nullptr},
    {"os_device", GetPlatformReal<Device>, nullptr},
    {"os_version", GetPlatformReal<GetVersionM>, nullptr},
    {"os_browser", GetPlatformReal<Browser>, nullptr},
    {"browser_width", GetPlatformReal<GetBrowserWidthM>, nullptr},
    {"browser_height", GetPlatformReal<GetBrowserHeightM>, nullptr},
};

} // namespace

void InitQuixalBuiltInVariables()
{
    for (const BuiltinVariableRow& row : kVariableRows)
        Variable_BuiltIn_Add(row.name, row.getter, row.setter);
}
