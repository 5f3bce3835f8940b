// The background built-ins.
#include "Files/Background/Background_Functions.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Array.h"

namespace
{
// The background of argument 0, or null after raising the missing-background error.
CBackground* TextureBackground(const RValue* args)
{
    // Background_Data answers null both for an index out of range and for a slot whose background
    // was deleted, so one test covers both.
    CBackground* background = Background_Data(QXGetInt32(args, 0));
    if (!background) QXError("Trying to get texture from non-existing background.");
    return background;
}
} // namespace

BUILTIN_ROUTINE(F_BackgroundGetTexture)
{
    // Set before the lookup so that the early return after the error leaves a defined value, -1.
    ReplaceReal(&result, -1);
    const CBackground* background = TextureBackground(args);
    if (!background) return;
    FREE_RValue(&result);
    // A page entry address and a plain texture index share this field, and the kind is VALUE_PTR
    // for both.
    result.v64 = int64_t(background->GetTexture());
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_BackgroundGetBaseUV)
{
    ReplaceReal(&result, -1);
    const CBackground* background = TextureBackground(args);
    if (!background) return;
    double uvs[8];
    TPageEntry_UVs(background->m_pageEntry, uvs);
    FREE_RValue(&result);
    CreateArray(result, 8, uvs);
}

BUILTIN_ROUTINE(F_BackgroundGetName)
{
    FREE_RValue(&result);
    QXCreateString(&result, Background_Name(QXGetInt32(args, 0)));
}
