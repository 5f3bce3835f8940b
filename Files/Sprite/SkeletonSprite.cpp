// The stand-in skeleton service: every skeleton is made without data.
#include "Files/Sprite/SkeletonSprite.h"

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
