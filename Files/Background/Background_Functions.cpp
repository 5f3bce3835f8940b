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
    CBackground* background = Background_Data(QXGetInt32(args, 0));
    if (!background) QXError("Trying to get texture from non-existing background.");
    return background;
}
} // namespace

void F_BackgroundGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceReal(&result, -1);
    const CBackground* background = TextureBackground(args);
    if (!background) return;
    FREE_RValue(&result);
    result.v64 = int64_t(background->GetTexture());
    result.flags = 0;
    result.kind = VALUE_PTR;
}

void F_BackgroundGetBaseUV(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceReal(&result, -1);
    const CBackground* background = TextureBackground(args);
    if (!background) return;
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const QXTPageEntry* entry = background->m_pageEntry;
    const TextureSlot* page = entry ? GR_Texture_Get(entry->texturePage) : nullptr;
    if (entry && page)
    {
        // Page coordinates in single precision, the ratios in double.
        const float tu = page->invTexWidth, tv = page->invTexHeight;
        uvs[0] = double(tu * float(entry->x));
        uvs[1] = double(tv * float(entry->y));
        uvs[2] = double(tu * float(entry->x + entry->targetWidth));
        uvs[3] = double(tv * float(entry->y + entry->targetHeight));
        uvs[4] = entry->xOffset;
        uvs[5] = entry->yOffset;
        uvs[6] = entry->untrimmedWidth ? double(entry->width) / double(entry->untrimmedWidth) : 0.0;
        uvs[7] = entry->untrimmedHeight ? double(entry->height) / double(entry->untrimmedHeight) : 0.0;
    }
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    result.pArray = array;
    result.kind = VALUE_ARRAY;
    Array_SetLength(array, 8);
    for (int i = 0; i < 8; ++i)
        array->m_Array[i].val = uvs[i];
}

void F_BackgroundGetName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FREE_RValue(&result);
    QXCreateString(&result, Background_Name(QXGetInt32(args, 0)));
}
