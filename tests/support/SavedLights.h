#pragma once
// The renderer's light table saved while this lives and put back, after every light is disabled,
// when it goes: tests that define lights leave the table as they found it.
#include <cstdint>
#include <cstring>

#include "Files/Graphics/Graphics_3D.h"

struct SavedRendererLights
{
    float ambient[4], colour[8][4], pos[8][4], range[8];
    int32_t types[8];
    SavedRendererLights()
    {
        std::memcpy(ambient, g_LightAmbient, sizeof ambient);
        std::memcpy(colour, g_LightColour, sizeof colour);
        std::memcpy(pos, g_LightPos, sizeof pos);
        std::memcpy(range, g_LightRange, sizeof range);
        std::memcpy(types, g_LightTypes, sizeof types);
    }
    ~SavedRendererLights()
    {
        for (int i = 0; i < 8; ++i)
            GR_3D_Light_Enable(i, false);
        std::memcpy(g_LightAmbient, ambient, sizeof ambient);
        std::memcpy(g_LightColour, colour, sizeof colour);
        std::memcpy(g_LightPos, pos, sizeof pos);
        std::memcpy(g_LightRange, range, sizeof range);
        std::memcpy(g_LightTypes, types, sizeof types);
    }
    SavedRendererLights(const SavedRendererLights&) = delete;
    SavedRendererLights& operator=(const SavedRendererLights&) = delete;
};
