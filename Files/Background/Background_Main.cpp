#include "Files/Background/Background_Main.h"

namespace
{
CBackground** s_backgrounds = nullptr;
int32_t s_backgroundCount = 0;
} // namespace

bool Background_Exists(int32_t index)
{
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int32_t index)
{
    return index >= 0 && index < s_backgroundCount ? s_backgrounds[index] : nullptr;
}
