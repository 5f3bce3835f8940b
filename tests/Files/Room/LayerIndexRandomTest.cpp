// The room's layer index against plain walks of the layer list, over random sequences of layer
// changes: every answer the index gives, and the list order its insertion points make, must be
// those of the walks.
#include <cmath>
#include <random>
#include <strings.h>

#include "RoomWorld.h"

namespace
{
// Holds just what decides a layer's place and whether it merges; names play no part in the order.
struct ModelLayer
{
    int32_t id;
    int32_t depth;
    bool dynamic;
};

// The list order the walks give, kept beside the room.
struct Model
{
    std::vector<ModelLayer> layers;

    // An unknown id gives the size of the list. Remove and ChangeDepth use the answer unchecked,
    // so they may be called only with an id the model holds.
    size_t IndexOf(int32_t id) const
    {
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i].id == id) return i;
        return layers.size();
    }
    // In front of the first deeper layer.
    void Add(ModelLayer layer)
    {
        // Equal depths are passed over, so a new layer goes behind them: adding 5 to 0, 5, 5, 9
        // stops at index 3, in front of the 9.
        size_t at = 0;
        while (at < layers.size() && layers[at].depth <= layer.depth)
            ++at;
        layers.insert(layers.begin() + ptrdiff_t(at), layer);
    }
    void Remove(int32_t id) { layers.erase(layers.begin() + ptrdiff_t(IndexOf(id))); }
    void ChangeDepth(int32_t id, int32_t depth, bool merge)
    {
        size_t at = IndexOf(id);
        ModelLayer moving = layers[at];
        // An unchanged depth must leave the layer where it is; going on would move it past its
        // equals.
        if (depth == moving.depth) return;
        const bool deeper = depth > moving.depth;
        moving.depth = depth;
        // With the layer taken out, index at names the one that followed it. The walks below can
        // start there, since the list is sorted.
        layers.erase(layers.begin() + ptrdiff_t(at));
        if (deeper)
        {
            // Example: A0, B3, C3, D7 with A going to 3. After the erase the walk starts at B,
            // passes B and C and stops at D, giving B, C, A, D.
            size_t walk = at;
            for (; walk < layers.size(); ++walk)
            {
                // Returning here leaves the moving layer erased, which is the merge: only the
                // target remains. An equal layer that isn't dynamic is walked past, and a dynamic
                // one behind it can still take the merge.
                if (merge && moving.dynamic && layers[walk].dynamic && layers[walk].depth == depth) return;
                if (layers[walk].depth > depth) break;
            }
            layers.insert(layers.begin() + ptrdiff_t(walk), moving);
            return;
        }
        // Example: A0, B3, C3, D7 with D going to 3. The walk starts at index 3, passes C and B
        // and stops behind A, giving A, D, B, C. This direction ignores merge.
        size_t walk = at;
        while (walk > 0 && layers[walk - 1].depth >= depth)
            --walk;
        layers.insert(layers.begin() + ptrdiff_t(walk), moving);
    }
};

// Two of the names differ only in case, so layers often share a name as the lookup sees it, and
// the answer depends on which comes first in the list.
const char* const kNames[] = {"Trees", "TREES", "rocks", "Water", "water2"};

class LayerIndexRandom : public RoomWorld
{
};
} // namespace

TEST_F(LayerIndexRandom, AnswersAndOrderMatchTheWalks)
{
    PackRoom file;
    file.name = "rm";
    file.layers.emplace();
    ASSERT_TRUE(Load({Obj("obj")}, {file}));
    // Fixed seeds make a failure repeatable; the trace below adds the seed to each failure
    // message.
    for (uint32_t seed : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(seed);
        CRoom* room = Start(0);
        Model model;
        std::mt19937 random(seed);
        auto pick = [&](int32_t low, int32_t high)
        { return std::uniform_int_distribution<int32_t>(low, high)(random); };
        for (int32_t step = 0; step < 1500; ++step)
        {
            const int32_t op = pick(0, 9);
            // Null only while the model is empty, and then the step adds a layer whatever op says.
            // Otherwise the id is known to the room, because the previous step ended with both
            // lists equal.
            CLayer* existing =
                model.layers.empty()
                    ? nullptr
                    : CLayerManager::GetLayerFromID(
                          room, model.layers[size_t(pick(0, int32_t(model.layers.size()) - 1))].id);
            if (op <= 2 || !existing)
            {
                // Just thirteen depths are in use, so layers with equal depths, where the order
                // rules matter, turn up all the time.
                const int32_t depth = pick(-6, 6);
                const bool dynamic = pick(0, 1) == 1;
                CLayer* layer = dynamic ? CLayerManager::AddDynamicLayer(room, depth)
                                        : CLayerManager::AddLayer(
                                              room, depth, pick(0, 5) == 5 ? nullptr : kNames[pick(0, 4)]);
                model.Add({layer->m_id, depth, dynamic});
            }
            else if (op == 3)
            {
                // The model goes first because existing may not be read once RemoveLayer has run.
                model.Remove(existing->m_id);
                CLayerManager::RemoveLayer(room, existing->m_id);
            }
            else if (op == 4)
            {
                // A new name leaves the order alone, so the model has nothing to follow; the name
                // lookups below check the effect.
                CLayerManager::RenameLayer(room, existing, pick(0, 5) == 5 ? nullptr : kNames[pick(0, 4)]);
            }
            else
            {
                const int32_t depth = pick(-6, 6);
                const bool merge = pick(0, 1) == 1;
                // Again the model goes first: with merge set, the call on the room can remove
                // existing, and its id would be gone with it.
                model.ChangeDepth(existing->m_id, depth, merge);
                CLayerManager::ChangeLayerDepth(room, existing, depth, merge);
            }

            std::vector<std::pair<int32_t, int32_t>> expected;
            for (const ModelLayer& layer : model.layers)
                expected.emplace_back(layer.id, layer.depth);
            // Order is compared before the index is asked, so a misplaced layer shows up as such
            // and the walks below run over a list known to be right.
            ASSERT_EQ(Layers(room), expected) << "step " << step;
            // The range reaches one past the depths in use at both ends, so -7 has nothing
            // shallower and 7 nothing deeper, and the index must answer null there.
            for (int32_t depth = -7; depth <= 7; ++depth)
            {
                CLayer* first = nullptr;
                CLayer* firstDynamic = nullptr;
                CLayer* deeper = nullptr;
                CLayer* shallower = nullptr;
                for (CLayer* at = room->m_Layers.m_pFirst; at; at = at->m_pNext)
                {
                    if (at->m_depth == depth && !first) first = at;
                    if (at->m_depth == depth && at->m_dynamic && !firstDynamic) firstDynamic = at;
                    if (at->m_depth > depth && !deeper) deeper = at;
                    // This one is overwritten at every match and ends as the last shallower layer,
                    // while the other three keep their first match.
                    if (at->m_depth < depth) shallower = at;
                }
                ASSERT_EQ(CLayerManager::GetLayerWithDepth(room, depth, false), first)
                    << step << " " << depth;
                ASSERT_EQ(CLayerManager::GetLayerWithDepth(room, depth, true), firstDynamic)
                    << step << " " << depth;
                ASSERT_EQ(room->m_LayerIndex.FirstDeeperThan(depth), deeper) << step << " " << depth;
                ASSERT_EQ(room->m_LayerIndex.LastShallowerThan(depth), shallower) << step << " " << depth;
            }
            // Spelled in another case than most of the names given out. "none" is never given to a
            // layer and must find nothing; layers without a name are skipped.
            for (const char* name : {"trees", "ROCKS", "Water", "WATER2", "none"})
            {
                CLayer* named = nullptr;
                for (CLayer* at = room->m_Layers.m_pFirst; at && !named; at = at->m_pNext)
                    if (at->m_pName && strcasecmp(at->m_pName, name) == 0) named = at;
                ASSERT_EQ(CLayerManager::GetLayerFromName(room, name), named) << step << " " << name;
            }
        }
        // Empties the list of running rooms so that the next seed's Start doesn't add to this
        // one's.
        Run_Room_List.SetLength(0);
    }
}

namespace
{
// One layer of a snapshot: id, depth, dynamic, and per element its id and its instance's place
// in the creation order.
struct LayerSnapshot
{
    int32_t id, depth;
    bool dynamic;
    // The place stands in for the instance id because the test resets the element and layer
    // counters for each run but not the instance ids, which may differ between runs.
    std::vector<std::pair<int32_t, int32_t>> elements;
    bool operator==(const LayerSnapshot&) const = default;
};

// What the Parts give for a depth change, step by step through the public operations.
void ChangeDepthAsWritten(CRoom* room, CInstance* instance)
{
    if (!(instance->m_InstFlags & INSTANCE_ON_LAYER)) return;
    CLayer* layer = CLayerManager::GetLayerFromID(room, instance->m_LayerID);
    if (!layer) return;
    // The cast drops the fraction towards zero, so 3.9 counts as 3 and -0.5 as 0.
    const int32_t depth = int32_t(instance->m_depth);
    if (layer->m_depth == depth) return;
    // The distance uses the depth with its fraction: from a layer at 10, depth 29.75 is 19.75 away
    // and the layer moves, to 29, while 30 is exactly 20 away and the instance changes layers.
    if (std::fabs(instance->m_depth - float(layer->m_depth)) < 20.0f && layer->m_dynamic &&
        layer->m_elements.m_Count == 1)
    {
        // If the single element isn't this instance's, nothing is changed at all, not even the
        // instance's layer.
        if (layer->m_elements.m_pFirst == *room->m_InstanceElementLookup.FindCheckKey(instance->m_ID))
            CLayerManager::ChangeLayerDepth(room, layer, depth, true);
        return;
    }
    // The instance has to be off its old layer, and to name none, before AddInstance places it
    // again by its depth.
    CLayerManager::RemoveInstanceFromLayer(room, layer, instance);
    instance->m_LayerID = -1;
    CLayerManager::AddInstance(room, instance);
}
} // namespace

TEST_F(LayerIndexRandom, InstancesFollowingTheirDepthMatchTheStepsAsWritten)
{
    PackRoom file;
    file.name = "rm";
    file.layers = {InstanceLayer("Ground", 1, 0, {})};
    ASSERT_TRUE(Load({Obj("obj")}, {file}));
    std::vector<LayerSnapshot> runs[2];
    for (int run = 0; run < 2; ++run)
    {
        // Both runs must hand out the same element and layer ids, since the snapshots compare them
        // directly.
        CLayerManager::m_CurrentElementID = 1000;
        CLayerManager::m_CurrentLayerID = 0;
        CRoom* room = Start(0);
        std::vector<CInstance*> instances;
        // The same seed in both runs gives the same operations. That holds only while neither way
        // of changing depth draws from this generator.
        std::mt19937 random(99);
        auto pick = [&](int32_t low, int32_t high)
        { return std::uniform_int_distribution<int32_t>(low, high)(random); };
        for (int32_t step = 0; step < 3000; ++step)
        {
            const int32_t op = pick(0, 19);
            // Every step adds an instance until there are four; after that about one in twenty
            // does.
            if (op == 0 || instances.size() < 4)
            {
                instances.push_back(room->AddInstance(0, 0, pick(-60, 60), 0));
                continue;
            }
            CInstance* instance = instances[size_t(pick(0, int32_t(instances.size()) - 1))];
            if (op == 1)
            {
                instance->SetDeactivated(!instance->Deactivated());
                room->UpdateActive();
                continue;
            }
            // Steps reach up to 30.75 either way, so they fall on both sides of the limit of 20.
            // The quarters leave fractions to be cut off, and floats hold them exactly.
            instance->m_depth += float(pick(-30, 30)) + 0.25f * float(pick(-3, 3));
            if (run == 0)
                CLayerManager::ChangeInstanceDepth(room, instance);
            else
                ChangeDepthAsWritten(room, instance);
        }
        for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        {
            LayerSnapshot snapshot{layer->m_id, layer->m_depth, layer->m_dynamic, {}};
            for (CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
            {
                // The cast needs no type check because this test puts nothing but instances on
                // layers.
                const int32_t id = static_cast<CLayerInstanceElement*>(e)->m_instanceID;
                int32_t place = 0;
                // The search has no end check: it relies on every id on a layer belonging to an
                // instance in the vector.
                while (instances[size_t(place)]->m_ID != id)
                    ++place;
                snapshot.elements.emplace_back(e->m_id, place);
                ASSERT_EQ(CLayerManager::GetElementFromID(room, e->m_id), e);
                ASSERT_EQ(*room->m_InstanceElementLookup.FindCheckKey(id), e);
                ASSERT_EQ(instances[size_t(place)]->m_pLayerElement, e);
            }
            runs[run].push_back(snapshot);
        }
        Run_Room_List.SetLength(0);
    }
    // Two empty results would also be equal, so this makes sure that there is something to
    // compare.
    EXPECT_GT(runs[0].size(), 10u);
    EXPECT_TRUE(runs[0] == runs[1]);
}
