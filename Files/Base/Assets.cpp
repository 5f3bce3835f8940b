/*
 * Defines the shared hook table, which starts with both lookups null.
 */
#include "Files/Base/Assets.h"

AssetHooks g_AssetHooks{};

AssetHooks AssetHooks::Default()
{
    return {};
}
