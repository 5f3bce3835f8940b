#pragma once
// The world of the collision benchmarks: rocks (a 24-pixel disc, precise mask) one per 64 x 64
// pixels on average and 100 walkers (a 16-pixel disc) with a collision event with rocks, in one
// running room served by the collision tree.
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchWorld.h"
#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace collision_world
{
constexpr int32_t kRock = 0, kWalker = 1;
constexpr int kWalkers = 100;

inline int64_t g_hits = 0;

inline QXRValue& CollisionBody(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    ++g_hits;
    return result;
}

inline CompiledCodeEntry g_rows[1] = {{"ksc_Object_walker_Collision_rock", CollisionBody, nullptr}};
inline SLLVMVars g_vars{};

// A sprite of `frames` frames of a filled disc of the given size, with precise masks.
inline int32_t DiscSprite(int32_t size, int32_t frames)
{
    const int32_t index = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Data(index);
    sprite->m_width = sprite->m_height = size;
    sprite->m_xOrigin = sprite->m_yOrigin = size / 2;
    const float r = float(size) / 2;
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            pixels[size_t(y) * size_t(size) + size_t(x)] =
                std::hypot(float(x) + 0.5f - r, float(y) + 0.5f - r) < r ? 0xFF808080u : 0u;
    for (int32_t f = 0; f < frames; ++f)
        sprite->m_bitmaps.push_back(std::make_unique<CBitmap32>(pixels.data(), size, size));
    sprite->m_numFrames = frames;
    sprite->InitTexture();
    sprite->InitLocalTPE();
    sprite->CreateMask();
    sprite->ComputeBoundingBox();
    return index;
}

// The types rock (0) and walker (1, with a collision event with rocks), each with a disc sprite,
// and `plainTypes` more (2, 3 ...) without sprite or events; the compiled-code table holds the
// walker's collision event.
inline void SetUpTypes(int32_t plainTypes = 0)
{
    g_vars.nCodeEntries = 1;
    g_vars.pKSCFuncs = g_rows;
    BenchWorld_Start(&g_vars);

    Sprite_Init();
    const int32_t rockSprite = DiscSprite(24, 1);
    const int32_t walkerSprite = DiscSprite(16, 1);
    Object_Init();
    auto* rock = new CObjectVT(kRock);
    rock->SetName("rock");
    rock->m_SpriteIndex = rockSprite;
    Object_AddType(rock);
    auto* walker = new CObjectVT(kWalker);
    walker->SetName("walker");
    walker->m_SpriteIndex = walkerSprite;
    CEvent* hit = CEvent::Make(kWalker);
    hit->SetCodeRow(0);
    walker->SetEvent(EVENT_COLLISION, kRock, hit);
    Object_AddType(walker);
    for (int32_t i = 0; i < plainTypes; ++i)
    {
        auto* plain = new CObjectVT(2 + i);
        plain->SetName(("plain" + std::to_string(i)).c_str());
        Object_AddType(plain);
    }
    g_ObjectNumber = 2 + plainTypes;
    char fault[200];
    PatchParents(fault, sizeof fault);
    Create_Object_Lists();
}

struct World
{
    int32_t count = 0;
    float side = 0;
    std::vector<CInstance*> walkers;
    std::mt19937 random{2024};

    // A fresh room of `instances` instances: rocks one per 64 x 64 pixels on average, and the
    // walkers among them. The first collision phase runs, so every rock has searched once.
    void Build(int32_t instances)
    {
        delete Run_Room;
        CleanCollisions();
        Run_Room = new CRoom();
        count = instances;
        side = float(std::sqrt(double(instances)) * 64);
        walkers.clear();
        std::uniform_real_distribution<float> place(0, side);
        for (int32_t i = 0; i < instances; ++i)
        {
            const int32_t type = i < kWalkers ? kWalker : kRock;
            auto* instance = new CInstance(place(random), place(random), 100001 + i, type, true);
            Run_Room->AddInstance(instance);
            if (type == kWalker) walkers.push_back(instance);
        }
        HandleCollision();
    }

    void MoveWalkers()
    {
        std::uniform_real_distribution<float> step(-3, 3);
        for (CInstance* walker : walkers)
        {
            walker->m_xprevious = walker->m_x;
            walker->m_yprevious = walker->m_y;
            const float x = std::fmod(walker->m_x + step(random) + side, side);
            const float y = std::fmod(walker->m_y + step(random) + side, side);
            walker->SetPosition(x, y);
        }
    }
};
inline World g_world;

inline void Ensure(int32_t instances)
{
    if (g_world.count != instances) g_world.Build(instances);
}
} // namespace collision_world
