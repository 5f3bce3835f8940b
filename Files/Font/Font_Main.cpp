#include "Files/Font/Font_Main.h"

int32_t g_nFontTextureSize = 1024;
