// The stand-in skeleton service: every skeleton is made without data.
#include "Files/Sprite/SkeletonSprite.h"

#include "Files/Animation/SkeletonRuntime.h"

#include <cstdio>

char g_pLastSpineError[1024] = "";

namespace
{
void NoSkeletonSupport()
{
    std::snprintf(g_pLastSpineError, sizeof g_pLastSpineError, "skeletal animation is not available");
}
} // namespace

CInstance* CSkeletonSprite::ms_drawInstance = nullptr;

CSkeletonSprite::CSkeletonSprite(const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    NoSkeletonSupport();
}

CSkeletonSprite::CSkeletonSprite(const uint8_t*, uint32_t, uint32_t, uint32_t)
{
    NoSkeletonSupport();
}

CSkeletonSprite::CSkeletonSprite(const char*)
{
    NoSkeletonSupport();
}

// The skeleton runtime's texture callbacks: until skeleton sprites load, atlas pages get no
// texture (their attachments draw nothing).
void _spAtlasPage_createTexture(spAtlasPage*, const char*) {}

void _spAtlasPage_disposeTexture(spAtlasPage* page)
{
    page->rendererObject = -1;
}
