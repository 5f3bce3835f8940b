// The rooms' index of layers by name: after any sequence of layer changes, room starts and room
// ends, every by-name lookup answers what a walk of the layer list answers.
#include "LayerWorld.h"

#include <random>
#include <strings.h>

namespace
{
// The first layer in list order whose name equals `name` without regard to ASCII case.
CLayer* Walk(CRoom* room, const char* name)
{
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        if (layer->m_pName && strcasecmp(layer->m_pName, name) == 0) return layer;
    return nullptr;
}

CLayer* NthLayer(CRoom* room, uint32_t n)
{
    const int32_t count = room->m_Layers.m_Count;
    return count ? CLayerManager::GetNthLayerInRoom(room, int32_t(n % uint32_t(count))) : nullptr;
}

class LayerNameIndex : public LayerWorld
{
};
} // namespace

TEST_F(LayerNameIndex, LookupsMatchAWalkOfTheListWhateverHappens)
{
    Start();
    const char* const names[] = {"Coll",  "coll",  "COLL",      "Water", "wATER",
                                 "Tiles", "tiles", "Instances", "x",     ""};
    std::mt19937 random(16);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    auto name = [&]() -> const char* { return pick(8) == 0 ? nullptr : names[pick(std::size(names))]; };
    int32_t checks = 0;
    for (int step = 0; step < 2500; ++step)
    {
        CRoom* rooms[] = {Run_Room, Template(0), Template(1)};
        CRoom* room = rooms[pick(3)];
        const int32_t depth = int32_t(pick(9)) - 4;
        switch (pick(11))
        {
        case 0:
        case 1:
            CLayerManager::AddLayer(room, depth, name());
            break;
        case 2:
            CLayerManager::AddDynamicLayer(room, depth);
            break;
        case 3:
        case 4:
            CLayerManager::RenameLayer(room, NthLayer(room, random()), name());
            break;
        case 5:
            if (CLayer* layer = NthLayer(room, random())) CLayerManager::RemoveLayer(room, layer->m_id);
            break;
        case 6:
        case 7:
            CLayerManager::ChangeLayerDepth(room, NthLayer(room, random()), depth, pick(2) == 0);
            break;
        case 8:
            // Through the built-ins, on the running room: create, destroy by name, re-depth.
            if (const char* text = name(); text && *text)
            {
                Call("layer_create", {Real(depth), Str(text)});
                Call("layer_depth", {Str(names[pick(std::size(names) - 1)]), Real(depth)});
                if (pick(2)) Call("layer_destroy", {Str(text)});
            }
            break;
        default:
            // A room end and a room start.
            SwitchRoom(int32_t(pick(2)));
            break;
        }
        for (CRoom* at : {Run_Room, Template(0), Template(1)})
            for (const char* text : names)
            {
                ASSERT_EQ(CLayerManager::GetLayerFromName(at, text), Walk(at, text))
                    << "step " << step << " " << text;
                ++checks;
            }
        ASSERT_TRUE(CLayerManager::IsLayerListInOrder(Run_Room)) << step;
    }
    EXPECT_EQ(checks, 2500 * 3 * int32_t(std::size(names)));
}
