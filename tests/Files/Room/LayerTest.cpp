// Layers and elements: ids, pools, lookups by id and by name, and the id maps' growth.
#include "RoomWorld.h"

namespace
{
// The id counters are statics of the layer manager and outlive a test, so the tests below can name
// exact ids because SetUp puts the counters back to zero.
class LayerBasics : public RoomWorld
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so whatever it leaves in the counters is overwritten by the
        // zeros below.
        RoomWorld::SetUp();
        // A fresh run: no ids handed out yet.
        CLayerManager::m_CurrentElementID = 0;
        CLayerManager::m_CurrentLayerID = 0;
        CLayerManager::m_LayerIDWatermark = 0;
    }

    // A running room from a file room holding `layers`.
    CRoom* Running(std::vector<PackLayer> layers = {})
    {
        PackRoom room;
        room.name = "rm";
        // Assigning engages the optional even for an empty vector: the default argument gives a
        // room with a layer list of no entries, not a room without a list.
        room.layers = std::move(layers);
        // ASSERT_TRUE returns without a value and can't be used in a function returning a pointer.
        // A failed load is therefore reported here, but Start still runs.
        EXPECT_TRUE(Load({Obj("obj")}, {room}));
        return Start(0);
    }
};
} // namespace

TEST_F(LayerBasics, IdsStartAtZeroForElementsAndAboveTheFileForLayers)
{
    PackLayer assets;
    assets.id = 42;
    assets.type = kPackLayerAssets;
    assets.sprites.resize(2);
    CRoom* room = Running({InstanceLayer("a", 3, 0, {}), assets});
    EXPECT_EQ(CLayerManager::m_LayerIDWatermark, 42);
    CLayer* layer = CLayerManager::GetLayerFromID(room, 42);
    // InstanceIds gives a sprite element as -1 minus its id, so elements 0 and 1 read as -1 and
    // -2. The run-time copy shows the template's ids, which is why the next new element below gets
    // 2.
    EXPECT_EQ(InstanceIds(layer), (std::vector<int32_t>{-1 - 0, -1 - 1}))
        << "the template's elements are 0 and 1";
    // The file's ids are 3 and 42, and the watermark keeps the higher one. New layers count on
    // from there, named or dynamic alike: 43, then 44.
    EXPECT_EQ(CLayerManager::AddLayer(room, 0, nullptr)->m_id, 43);
    EXPECT_EQ(CLayerManager::AddDynamicLayer(room, 0)->m_id, 44);
    EXPECT_EQ(CLayerManager::AddNewElement(room, layer, CLayerManager::GetNewSpriteElement(), false), 2);
}

TEST_F(LayerBasics, PoolsGrowByTheirStartCountThenDouble)
{
    // Closing and starting again brings the pools back to their start counts, whatever layers have
    // been taken before.
    CLayerManager::Close();
    CLayerManager::Init();
    std::vector<CLayer*> taken;
    // The argument is the total to hold, not the number to add: takeTo(33) after takeTo(32) takes
    // a single layer.
    auto takeTo = [&](size_t count)
    {
        while (taken.size() < count)
            taken.push_back(CLayerManager::GetNewLayer());
    };
    EXPECT_EQ(CLayerManager::m_LayerPool.m_Made, 32);
    // Taking the last free layer doesn't grow the pool; the request after it does. So the 33rd
    // layer brings 32 to 64 and the 65th brings 64 to 128.
    takeTo(32);
    EXPECT_EQ(CLayerManager::m_LayerPool.m_Made, 32);
    takeTo(33);
    EXPECT_EQ(CLayerManager::m_LayerPool.m_Made, 64);
    takeTo(64);
    EXPECT_EQ(CLayerManager::m_LayerPool.m_Made, 64);
    takeTo(65);
    EXPECT_EQ(CLayerManager::m_LayerPool.m_Made, 128);
    // Nothing was taken from these pools, so they still show their start counts.
    EXPECT_EQ(CLayerManager::m_InstanceElementPool.m_Made, 256);
    EXPECT_EQ(CLayerManager::m_TileElementPool.m_Made, 1024);
    EXPECT_EQ(CLayerManager::m_SpriteElementPool.m_Made, 64);
    for (CLayer* layer : taken)
        CLayerManager::m_LayerPool.ReturnToPool(layer);
    EXPECT_EQ(CLayerManager::GetNewLayer(), taken.back()) << "the layer returned last comes out first";
    // The check above took this layer out once more, so it has to go back a second time.
    CLayerManager::m_LayerPool.ReturnToPool(taken.back());
}

TEST_F(LayerBasics, ARemovedLayerComesBackFromThePoolAsNew)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 70, "Named");
    // The fields are moved off their defaults, so that the checks below fail if a pooled layer
    // keeps an old value.
    layer->m_visible = false;
    layer->m_shaderID = 3;
    RValue script;
    script.kind = VALUE_REAL;
    script.flags = 0;
    script.val = 4;
    layer->SetBeginScript(script);
    // An element on the layer makes the removal empty the element list as well.
    CLayerManager::AddNewElement(room, layer, CLayerManager::GetNewSpriteElement(), true);
    CLayerManager::RemoveLayer(room, layer->m_id);
    EXPECT_EQ(CLayerManager::GetLayerFromName(room, "named"), nullptr);
    CLayer* again = CLayerManager::GetNewLayer();
    // The pool hands out the layer returned last, so this must be the one just removed. With
    // another layer the checks below would prove nothing.
    ASSERT_EQ(again, layer);
    EXPECT_EQ(again->m_id, -1);
    EXPECT_EQ(again->m_depth, 0);
    EXPECT_EQ(again->m_pName, nullptr);
    EXPECT_TRUE(again->m_visible);
    EXPECT_EQ(again->m_beginScript.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(again->m_beginScript.val, -1.0);
    EXPECT_EQ(again->m_endScript.val, -1.0);
    EXPECT_EQ(again->m_shaderID, -1);
    EXPECT_EQ(again->m_elements.m_Count, 0);
    CLayerManager::m_LayerPool.ReturnToPool(again);
}

TEST_F(LayerBasics, NamesIgnoreCaseAndTheFrontLayerWins)
{
    CRoom* room = Running();
    CLayer* deep = CLayerManager::AddLayer(room, 10, "Trees");
    CLayer* shallow = CLayerManager::AddLayer(room, 10, "TREES");
    // At equal depths the layer added first stays in front and is the one found.
    EXPECT_EQ(CLayerManager::GetLayerFromName(room, "trees"), deep);
    // Depth 5 sorts before depth 10, so the second layer is now in front and hides the first under
    // their shared name.
    CLayerManager::ChangeLayerDepth(room, shallow, 5, false);
    EXPECT_EQ(CLayerManager::GetLayerFromName(room, "tReEs"), shallow);
    CLayerManager::RenameLayer(room, shallow, "Rocks");
    EXPECT_EQ(CLayerManager::GetLayerFromName(room, "trees"), deep);
    EXPECT_EQ(CLayerManager::GetLayerFromName(room, "ROCKS"), shallow);
    CLayerManager::RenameLayer(room, deep, nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromName(room, "trees"), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromName(room, nullptr), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromName(nullptr, "Rocks"), nullptr);
}

TEST_F(LayerBasics, ElementsSharingTheirLayersNameFollowARename)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 0, "Sky");
    CLayerBackgroundElement* background = CLayerManager::GetNewBackgroundElement();
    background->m_pBackground = new CBackVT2();
    // The element points at the layer's own string instead of a copy. RenameLayer replaces that
    // string, so it has to move the element's pointer too.
    background->m_pName = layer->m_pName;
    CLayerManager::AddNewElement(room, layer, background, true);
    CLayerManager::RenameLayer(room, layer, "Clouds");
    EXPECT_STREQ(background->m_pName, "Clouds");
    EXPECT_EQ(CLayerManager::GetElementFromName(room, "clouds"), background);
}

TEST_F(LayerBasics, ElementLookupsForgetRemovedAndNamelessElements)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 0, "L");
    CLayerSpriteElement* named = CLayerManager::GetNewSpriteElement();
    named->m_pName = "Flower";
    const int32_t namedId = CLayerManager::AddNewElement(room, layer, named, true);
    const int32_t plainId =
        CLayerManager::AddNewElement(room, layer, CLayerManager::GetNewSpriteElement(), true);
    CLayer* found = nullptr;
    // This lookup also fills the cache that the check after the removal below relies on.
    EXPECT_EQ(CLayerManager::GetElementFromID(room, plainId, &found)->m_id, plainId);
    EXPECT_EQ(found, layer);
    EXPECT_EQ(CLayerManager::GetElementFromName(room, "FLOWER"), named);
    EXPECT_EQ(CLayerManager::GetElementFromName(room, ""), nullptr) << "a nameless element is never found";
    CLayerManager::RemoveElement(room, plainId, false, false);
    EXPECT_EQ(CLayerManager::GetElementFromID(room, plainId), nullptr) << "also right after it was cached";
    EXPECT_EQ(CLayerManager::GetElementFromID(layer, namedId), named);
    EXPECT_EQ(CLayerManager::GetElementFromID(room, 999), nullptr);
    // Adding 0x80000000 flips just the top bit: id 0 becomes 0x80000000. The sum is done unsigned
    // because a signed one could overflow.
    EXPECT_EQ(CLayerManager::GetElementFromID(room, int32_t(uint32_t(namedId) + 0x80000000u)), nullptr)
        << "an id sharing the hash of another is not that one";
    EXPECT_FALSE(CLayerManager::ElementsHaveLoop(layer->m_elements));
    EXPECT_TRUE(CLayerManager::IsLayerListInOrder(room));
}

TEST_F(LayerBasics, IdMapsGrowOnTheInsertAfterSeventySixAndKeepEveryKey)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 0, "L");
    for (int32_t i = 0; i < 77; ++i)
        CLayerManager::AddNewElement(room, layer, CLayerManager::GetNewSpriteElement(), false);
    EXPECT_EQ(room->m_ElementLookup.m_curSize, 128);
    // The 77th insert found 76 entries, which the threshold of the 128-slot map still allows. This
    // one finds 77 and doubles the map.
    CLayerManager::AddNewElement(room, layer, CLayerManager::GetNewSpriteElement(), false);
    EXPECT_EQ(room->m_ElementLookup.m_curSize, 256);
    // 153 is six tenths of 256, rounded down from 153.6; the same share of 128 is 76.8, hence 76.
    EXPECT_EQ(room->m_ElementLookup.m_growThreshold, 153);
    // The ids run from 0 to 77 because SetUp cleared the counter, so the loop looks up every key
    // that was moved to the larger map.
    for (int32_t id = 0; id < 78; ++id)
        EXPECT_NE(CLayerManager::GetElementFromID(room, id), nullptr) << id;

    // The key whose hash masks to 0 is stored and found like any other.
    CLayer* odd = CLayerManager::GetNewLayer();
    odd->m_id = 1903481007;
    // The layer goes in directly, without AddLayer, so that it keeps the id chosen here instead of
    // getting the next free one.
    CLayerManager::InsertLayerIntoActiveList(room, odd);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, 1903481007), odd);
    EXPECT_EQ(CLayerManager::GetLayerDepth(room, 1903481007), 0);
    CLayerManager::RemoveLayer(room, 1903481007);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, 1903481007), nullptr);
}
