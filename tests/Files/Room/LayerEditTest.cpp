// Adding, removing and re-ordering layers and elements, and instances on layers.
#include "Files/Instance/Instance_Commands.h"

#include "RoomWorld.h"

namespace
{
// One number ties together the event that Running gives its object and the g_traceBodies slot that
// a test fills to look at an instance in the middle of its Destroy.
constexpr int32_t kDestroyRow = 4;

class LayerEdit : public RoomWorld
{
protected:
    // A running room without layers, of an object whose Destroy event is traced.
    CRoom* Running()
    {
        PackRoom room;
        room.name = "rm";
        // The optional layer list is made present but empty, which is not the same as leaving it
        // unset.
        room.layers.emplace();
        // An ASSERT returns without a value and so can't stand in a function that returns a room;
        // a failed load is recorded here and the test goes on.
        EXPECT_TRUE(Load({Obj("obj", -1, {Ev(1, 0, kDestroyRow)})}, {room}));
        return Start(0);
    }

    // Depths come out in list order, so comparing with a literal vector checks the order of the
    // layers as well as their number.
    static std::vector<int32_t> Depths(CRoom* room)
    {
        std::vector<int32_t> out;
        for (auto [id, depth] : Layers(room))
            out.push_back(depth);
        return out;
    }

    // Elements of a layer as letters: I<id> for instances, the sprite's index otherwise.
    static std::string Elements(CLayer* layer)
    {
        std::string out;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
        {
            if (!out.empty()) out += ' ';
            // Ids are cut to their last two digits, so 100001 reads "I1". Whatever is not an
            // instance is cast to a sprite element, so use this only on layers that hold these two
            // kinds.
            if (e->m_type == LAYER_ELEMENT_INSTANCE)
                out += "I" + std::to_string(static_cast<CLayerInstanceElement*>(e)->m_instanceID % 100);
            else
                out += "E" + std::to_string(static_cast<CLayerSpriteElement*>(e)->m_spriteIndex);
        }
        return out;
    }

    // The element belongs to no layer yet. The index serves as a label that Elements prints, so 7
    // shows up as "E7".
    static CLayerSpriteElement* Sprite(int32_t index)
    {
        CLayerSpriteElement* element = CLayerManager::GetNewSpriteElement();
        element->m_spriteIndex = index;
        return element;
    }
};
} // namespace

TEST_F(LayerEdit, NewLayersFollowTheirEquals)
{
    CRoom* room = Running();
    CLayer* first = CLayerManager::AddLayer(room, 100, nullptr);
    CLayerManager::AddLayer(room, 0, nullptr);
    // The second layer at 100 must land behind the first: adding 100, 0, 100 gives 0, first,
    // second, which the positions below rely on.
    CLayer* second = CLayerManager::AddLayer(room, 100, nullptr);
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{0, 100, 100}));
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, 1), first);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, 2), second);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, 3), nullptr);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, -1), nullptr);
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(room), 3);
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(room, 100, false), first);
    // The last argument narrows the search to dynamic layers, and AddLayer made none of these
    // dynamic.
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(room, 100, true), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerDepth(room, second->m_id), 100);
    EXPECT_EQ(CLayerManager::GetLayerDepth(room, 12345), -1);
    CLayer* loose = CLayerManager::AddLayer(nullptr, 5, "loose");
    EXPECT_EQ(loose->m_pNext, nullptr) << "without a room the layer is linked nowhere";
    // No room owns this layer, so the test gives it back itself. The destructor runs by hand
    // first, as the object may not be touched once the pool has its storage.
    loose->~CLayer();
    CLayerManager::m_LayerPool.ReturnToPool(loose);
}

TEST_F(LayerEdit, DepthChangesPlaceLayersAfterOrInFrontOfTheirNewEquals)
{
    CRoom* room = Running();
    CLayer* zero = CLayerManager::AddLayer(room, 0, nullptr);
    CLayer* hundred = CLayerManager::AddLayer(room, 100, nullptr);
    CLayer* twoHundred = CLayerManager::AddLayer(room, 200, nullptr);
    // Going from 0 to 100 walks towards the back and past the equal layer, so zero, hundred,
    // twoHundred becomes hundred, zero, twoHundred.
    CLayerManager::ChangeLayerDepth(room, zero, 100, false);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, 0), hundred);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, 1), zero) << "growing: after the existing layer at 100";
    // This call names the layer by its id instead of a pointer. Coming from 200, the layer walks
    // towards the front past both layers at 100 and ends up first.
    CLayerManager::ChangeLayerDepth(room, twoHundred->m_id, 100, false);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, 0), twoHundred) << "shrinking: in front of them";
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{100, 100, 100}));
    // The two ends of the list: -50 is shallower than every other layer, and 900 below is deeper
    // than every other.
    CLayerManager::ChangeLayerDepth(room, hundred, -50, false);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room, 0), hundred);
    CLayerManager::ChangeLayerDepth(room, hundred, 900, false);
    EXPECT_EQ(room->m_Layers.m_pLast, hundred);
    EXPECT_TRUE(CLayerManager::IsLayerListInOrder(room));
}

TEST_F(LayerEdit, DynamicLayersMergeOnlyWhenGrowing)
{
    CRoom* room = Running();
    CLayer* low = CLayerManager::AddDynamicLayer(room, 10);
    CLayer* high = CLayerManager::AddDynamicLayer(room, 20);
    CLayerManager::AddNewElement(room, low, Sprite(1), true);
    CLayerManager::AddNewElement(room, high, Sprite(2), true);
    // The id is kept because the merge removes the layer, after which low may not be read.
    const int32_t lowId = low->m_id;
    CLayerManager::ChangeLayerDepth(room, low, 20, true);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, lowId), nullptr) << "the moving layer is gone";
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{20}));
    EXPECT_EQ(Elements(high), "E2 E1") << "its elements follow the target's";
    // Lookup by element id must survive the merge, and the element found must name the layer that
    // remains.
    EXPECT_EQ(CLayerManager::GetElementFromID(room, 0)->m_layer, high);

    CLayer* top = CLayerManager::AddDynamicLayer(room, 30);
    // Moving from 30 to 20 puts top in front of high, although both are dynamic and merging is
    // allowed. That is why the search for a dynamic layer at 20 then finds top.
    CLayerManager::ChangeLayerDepth(room, top, 20, true);
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{20, 20})) << "shrinking never merges";
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(room, 20, true), top);
}

TEST_F(LayerEdit, RemovingALayerDestroysItsActiveInstancesAfterTheyLeftIt)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 0, "L");
    CInstance* active = room->AddInstance(0, 0, layer, 0);
    CInstance* resting = room->AddInstance(0, 0, layer, 0);
    // The flag alone is not enough; UpdateActive lets the room take note of it before the layer is
    // removed.
    resting->SetDeactivated(true);
    room->UpdateActive();
    bool offLayerDuringDestroy = false;
    // The body runs inside RemoveLayer and looks at the instance at that moment. The flag starts
    // out false, so the test also fails if the event never runs.
    g_traceBodies[kDestroyRow] = [&](CInstance* self, CInstance*)
    { offLayerDuringDestroy = self->m_LayerID == -1 && !(self->m_InstFlags & INSTANCE_ON_LAYER); };
    CLayerManager::RemoveLayer(room, layer->m_id);
    // One trace entry means that one Destroy ran. The check is fatal because g_trace[0] is read
    // next.
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0].self, active->m_ID);
    EXPECT_TRUE(offLayerDuringDestroy);
    EXPECT_TRUE(active->Marked());
    EXPECT_FALSE(resting->Marked()) << "a deactivated instance is not destroyed";
    EXPECT_EQ(resting->m_LayerID, -1);
    EXPECT_FALSE(resting->m_InstFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(room->m_Layers.m_Count, 0);
    // Destroying only marks the instance, so active can still be read above; the checks on it must
    // stay before this call.
    room->RemoveMarked();
}

TEST_F(LayerEdit, ElementsWithoutAPlaceStayWithTheCaller)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 0, "L");
    CLayerInstanceElement* stray = CLayerManager::GetNewInstanceElement();
    stray->m_instanceID = kLayerNoInstanceId;
    CLayerManager::AddNewElement(room, layer, stray, false);
    CLayerManager::RemoveElement(room, layer, stray, true);
    EXPECT_TRUE(g_trace.empty()) << "id -14 destroys nothing";

    CLayerSpriteElement* sprite = Sprite(5);
    // The last argument decides whether a missing layer may be made. Here it may not, so the call
    // answers -1 and the same sprite can be offered again below.
    EXPECT_EQ(CLayerManager::AddNewElementAtDepth(room, 40, sprite, true, false), -1);
    EXPECT_EQ(room->m_Layers.m_Count, 1) << "nothing placed, no layer made";
    EXPECT_EQ(sprite->m_layer, nullptr);
    EXPECT_GE(CLayerManager::AddNewElementAtDepth(room, 40, sprite, true, true), 0);
    EXPECT_TRUE(CLayerManager::GetLayerWithDepth(room, 40, true));
    // The sprite was the sole element of the dynamic layer made for depth 40, so removing it must
    // take that layer along.
    CLayerManager::RemoveElement(room, sprite->m_id, true, false);
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(room, 40, false), nullptr) << "the emptied dynamic layer goes";
    CLayerSpriteElement* unplaced = Sprite(1);
    EXPECT_EQ(CLayerManager::AddNewElement(room, nullptr, unplaced, false), -1);
    // Still the caller's to place; removed, it goes back to its pool.
    const int32_t placed = CLayerManager::AddNewElement(room, layer, unplaced, false);
    EXPECT_GE(placed, 0);
    CLayerManager::RemoveElement(room, placed, false, false);
}

TEST_F(LayerEdit, ASpriteGoesAfterTheLeadingActiveInstances)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 0, "L");
    CLayerManager::AddNewElement(room, layer, Sprite(9), true);
    CInstance* i2 = room->AddInstance(0, 0, layer, 0);
    CInstance* i1 = room->AddInstance(0, 0, layer, 0);
    // Each new instance goes to the front, so i2 and then i1 give i1, i2, sprite 9. This fixes the
    // start for the step that follows.
    ASSERT_EQ(Elements(layer),
              "I" + std::to_string(i1->m_ID % 100) + " I" + std::to_string(i2->m_ID % 100) + " E9");
    // Sprite 7 skips the two instances but not the older sprite, so it ends up between i2 and
    // sprite 9.
    CLayerManager::AddNewElement(room, layer, Sprite(7), true);
    EXPECT_EQ(Elements(layer),
              "I" + std::to_string(i1->m_ID % 100) + " I" + std::to_string(i2->m_ID % 100) + " E7 E9");
}

TEST_F(LayerEdit, MovingAnInstanceElementKeepsTheDepth)
{
    CRoom* room = Running();
    CLayer* from = CLayerManager::AddLayer(room, 0, "From");
    CLayer* to = CLayerManager::AddLayer(room, 50, "To");
    CInstance* instance = room->AddInstance(0, 0, from, 0);
    // The lookup yields a pointer to the stored element pointer. It is followed unchecked because
    // the instance was placed on a layer just before.
    CLayerElementBase* element = *room->m_InstanceElementLookup.FindCheckKey(instance->m_ID);
    CLayerManager::MoveElement(room, element, to);
    EXPECT_EQ(element->m_layer, to);
    EXPECT_EQ(instance->m_LayerID, to->m_id);
    // The instance keeps depth 0 on a layer at 50, unlike AddInstanceToLayer, which gives an
    // instance the depth of its layer.
    EXPECT_EQ(instance->m_depth, 0.0f);
    EXPECT_EQ(from->m_elements.m_Count, 0);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room, instance->m_ID), to->m_id);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room, 424242), -1);
}
