// Instances on layers: placement by depth, following depth changes, activation order.
#include <functional>

#include "support/CaptureConsole.h"

#include "RoomWorld.h"

namespace
{
// The tests reach the two placed instances through CInstance::Find and the file layer through its
// id 1, so those numbers must stay in step with Running.
class LayerInstances : public RoomWorld
{
protected:
    // A running room with the file layer "Ground" (id 1, depth 0) holding the placed instances
    // 100001 and 100002.
    CRoom* Running()
    {
        PackRoom room;
        room.name = "rm";
        room.instances = {Placed(0, 100001), Placed(0, 100002)};
        room.layers = {InstanceLayer("Ground", 1, 0, {100001, 100002})};
        EXPECT_TRUE(Load({Obj("obj")}, {room}));
        return Start(0);
    }

    // Writing m_depth moves nothing by itself. ChangeInstanceDepth reads the field and works out
    // the layer from it, so the write has to come first.
    static void SetDepth(CRoom* room, CInstance* instance, float depth)
    {
        instance->m_depth = depth;
        CLayerManager::ChangeInstanceDepth(room, instance);
    }
};
} // namespace

TEST_F(LayerInstances, JoiningALayerTakesItsDepth)
{
    CRoom* room = Running();
    CLayer* layer = CLayerManager::AddLayer(room, 100, "L");
    auto* instance = new CInstance(0, 0, Room_NextInstanceId(), 0, true);
    // A depth with a fraction, far from the layer's 100, so that the value expected at the end can
    // only have come from the layer.
    instance->m_depth = 37.6f;
    room->AddInstance(instance);
    // Taking the instance off again gives the join below a clean start, with the instance on no
    // layer.
    CLayerManager::RemoveInstance(room, instance);
    EXPECT_EQ(instance->m_LayerID, -1);
    CLayerManager::AddInstanceToLayer(room, layer, instance);
    EXPECT_EQ(instance->m_depth, 100.0f);
    EXPECT_EQ(instance->m_LayerID, layer->m_id);
}

TEST_F(LayerInstances, ALoneInstanceTakesItsDynamicLayerAlongForSmallSteps)
{
    CRoom* room = Running();
    CInstance* instance = room->AddInstance(0, 0, 10, 0);
    CLayer* layer = CLayerManager::GetLayerFromID(room, instance->m_LayerID);
    ASSERT_TRUE(layer->m_dynamic);
    // 10 to 25 is a step of 15, below the limit of 20, and the instance is alone on its dynamic
    // layer: the layer changes depth and keeps its id.
    SetDepth(room, instance, 25);
    EXPECT_EQ(instance->m_LayerID, layer->m_id) << "the layer moved with it";
    EXPECT_EQ(layer->m_depth, 25);
    EXPECT_EQ(Layers(room).back(), std::make_pair(layer->m_id, 25));

    CInstance* jumper = room->AddInstance(0, 0, 10, 0);
    // Kept as a number because the layer itself is removed when the instance leaves it.
    const int32_t oldId = jumper->m_LayerID;
    // 10 to 40 is a step of 30, so the instance moves to another layer although it was alone on
    // this one.
    SetDepth(room, jumper, 40);
    CLayer* now = CLayerManager::GetLayerFromID(room, jumper->m_LayerID);
    EXPECT_NE(now->m_id, oldId) << "a step of 20 or more changes layers";
    EXPECT_TRUE(now->m_dynamic);
    EXPECT_EQ(now->m_depth, 40);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, oldId), nullptr) << "the emptied dynamic layer went";
    EXPECT_EQ(jumper->m_depth, 40.0f);

    // A lone layer growing onto another dynamic layer of its new depth merges into it.
    CInstance* other = room->AddInstance(0, 0, 70, 0);
    CInstance* near = room->AddInstance(0, 0, 60, 0);
    const int32_t nearLayer = near->m_LayerID;
    // A step of 10 moves the lone layer from 60 to 70, where other already has a dynamic layer.
    // The moving layer disappears and its element joins the one there.
    SetDepth(room, near, 70);
    EXPECT_EQ(near->m_LayerID, other->m_LayerID);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, nearLayer), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, other->m_LayerID)->m_elements.m_Count, 2);
}

TEST_F(LayerInstances, FileLayersAreLeftForDynamicLayersOfTheNewDepth)
{
    CRoom* room = Running();
    CInstance* a = CInstance::Find(100001);
    CInstance* b = CInstance::Find(100002);
    // Cut to a whole number this is 0, the depth the file layer already has, so the instance
    // stays.
    SetDepth(room, a, -0.5f);
    EXPECT_EQ(a->m_LayerID, 1) << "-0.5 counts as 0";
    SetDepth(room, a, 3);
    // 3.9 is cut to 3 and finds the dynamic layer made for a; joining it also sets the instance's
    // depth to the layer's 3.0, which is checked below.
    SetDepth(room, b, 3.9f);
    EXPECT_NE(a->m_LayerID, 1);
    EXPECT_EQ(a->m_LayerID, b->m_LayerID) << "both joined one dynamic layer";
    EXPECT_EQ(b->m_depth, 3.0f);
    CLayer* ground = CLayerManager::GetLayerFromID(room, 1);
    ASSERT_NE(ground, nullptr) << "a file layer stays when emptied";
    EXPECT_EQ(ground->m_elements.m_Count, 0);

    // Read before the removals, which reset the instance's m_LayerID and take the emptied layer
    // away.
    const int32_t dynamicId = a->m_LayerID;
    CLayerManager::RemoveInstance(room, a);
    CLayerManager::RemoveInstance(room, b);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, dynamicId), nullptr);
    CLayerManager::RemoveInstance(room, b); // not on a layer: nothing
    EXPECT_EQ(b->m_LayerID, -1);
}

TEST_F(LayerInstances, DeactivatedInstancesGoToTheEnd)
{
    CRoom* room = Running();
    CLayer* ground = CLayerManager::GetLayerFromID(room, 1);
    CInstance* a = CInstance::Find(100001);
    a->SetDeactivated(true);
    // Setting the flag doesn't reorder the layer; this call does. Deactivated, the element goes to
    // the end; activated again, it returns to the front.
    CLayerManager::UpdateInstanceActivation(room, a);
    EXPECT_EQ(InstanceIds(ground), (std::vector<int32_t>{100002, 100001}));
    a->SetDeactivated(false);
    CLayerManager::UpdateInstanceActivation(room, a);
    EXPECT_EQ(InstanceIds(ground), (std::vector<int32_t>{100001, 100002}));

    // On the deactivated list when placed: at the end at once. Only flagged: at the front until
    // the lists are next updated.
    auto* listed = new CInstance(0, 0, 100010, 0, true);
    listed->SetDeactivated(true);
    listed->m_InstFlags |= INSTANCE_IN_DEACTIVE_LIST;
    CLayerManager::AddInstanceToLayer(room, ground, listed);
    EXPECT_EQ(InstanceIds(ground).back(), 100010);
    CLayerManager::RemoveInstance(room, listed);
    // The room never got this instance, so the test deletes it, after taking it off the layer so
    // that no element is left holding it.
    delete listed;

    CInstance* flagged = room->AddInstance(0, 0, ground, 0);
    flagged->SetDeactivated(true);
    CLayerManager::RemoveInstance(room, flagged);
    CLayerManager::AddInstanceToLayer(room, ground, flagged);
    EXPECT_EQ(InstanceIds(ground).front(), flagged->m_ID);
    // Here the order catches up with the flag: the instance that stood at the front moves to the
    // end.
    room->UpdateActive();
    EXPECT_EQ(InstanceIds(ground).back(), flagged->m_ID);
}

TEST_F(LayerInstances, ConflictsAreReportedAndChangeNothing)
{
    CaptureConsole debug;
    tagIConsole* saved = dbg_csol;
    // The global points at a local from here to the end of the test. Use EXPECT and not ASSERT in
    // between, as an early return would leave it pointing at a dead object.
    dbg_csol = &debug;
    CRoom* room = Running();
    CInstance* a = CInstance::Find(100001);
    CLayer* other = CLayerManager::AddLayer(room, 5, "Other");
    // The instance is on layer 1, not on this one, so the call must print its message and leave
    // the instance where it is.
    CLayerManager::RemoveInstanceFromLayer(room, other, a);
    EXPECT_NE(debug.text.find("Layer system integrity compromised, instance 100001 not on layer " +
                              std::to_string(other->m_id) + "\n"),
              std::string::npos)
        << debug.text;
    EXPECT_EQ(a->m_LayerID, 1);

    // An instance that left its layer flag but whose element still holds it.
    a->m_InstFlags &= ~INSTANCE_ON_LAYER;
    // The flag says the instance is on no layer, so the refusal has to come from the element that
    // still holds it.
    CLayerManager::AddInstanceToLayer(room, other, a);
    EXPECT_NE(debug.text.find("Attempting to add instance 100001 multiple times to a layer\n"),
              std::string::npos);
    EXPECT_EQ(other->m_elements.m_Count, 0);
    // Puts the flag back so that the instance agrees with its element again.
    a->m_InstFlags |= INSTANCE_ON_LAYER;

    CLayerManager::RemoveStorageInstanceFromLayer(room, CLayerManager::GetLayerFromID(room, 1), 100002);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room, 100002), -1);
    dbg_csol = saved;
}

namespace
{
// Every instance that names a layer element is held by it and is the instance element lookup's
// entry for its id; every element of the room that holds an instance is the one it names.
void ExpectElementLinksMatch(CRoom* room, const char* step)
{
    Hash<CInstance>* map = CInstance::ms_ID2Instance;
    // m_HashingMask is the index of the last bucket, not their number, hence the <=.
    for (int32_t b = 0; b <= map->m_HashingMask; ++b)
        for (Hash<CInstance>::Node* node = map->m_pHashingTable[b].m_pFirst; node; node = node->m_pNext)
        {
            const CInstance* instance = node->m_pObj;
            const CLayerInstanceElement* element = instance->m_pLayerElement;
            // Instances without an element are fine. The walk covers all instances, not just this
            // room's, while the lookup below is this room's, so the helper suits tests with a
            // single running room.
            if (!element) continue;
            EXPECT_EQ(element->m_pInstance, instance) << step << ", instance " << instance->m_ID;
            EXPECT_TRUE(instance->m_InstFlags & INSTANCE_ON_LAYER) << step << ", instance " << instance->m_ID;
            EXPECT_EQ(element->m_layer->m_id, instance->m_LayerID) << step << ", instance " << instance->m_ID;
            CLayerInstanceElement** found = room->m_InstanceElementLookup.FindCheckKey(instance->m_ID);
            EXPECT_TRUE(found && *found == element) << step << ", instance " << instance->m_ID;
        }
    // The other direction: an element must not hold an instance that names a different element or
    // none.
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        {
            if (element->m_type != LAYER_ELEMENT_INSTANCE) continue;
            const CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
            // An instance element may be without a bound instance, in which case there is no link
            // to compare.
            if (!instance) continue;
            EXPECT_EQ(instance->m_pLayerElement, element) << step << ", instance " << instance->m_ID;
        }
}
} // namespace

// An instance's link to its layer element follows every way an element is bound, moved, merged,
// given up, removed and unbound.
TEST_F(LayerInstances, TheLinkToTheLayerElementFollowsEveryChange)
{
    CRoom* room = Running();
    CLayer* ground = CLayerManager::GetLayerFromID(room, 1);
    CLayer* other = CLayerManager::AddLayer(room, 5, "Other");
    CInstance* a = CInstance::Find(100001);
    CInstance* b = CInstance::Find(100002);
    // Filled in by the steps themselves. The lambdas capture by reference, so later steps see the
    // instances that earlier ones made.
    CInstance* c = nullptr;
    CInstance* d = nullptr;
    const auto elementOf = [](const CInstance* instance) { return instance->m_pLayerElement; };
    // The steps build on each other and must run in this order: each starts from the layers and
    // links the previous one left.
    const struct
    {
        const char* step;
        std::function<void()> run;
        std::function<void()> expect;
    } steps[] = {
        {"placed instances bound at room start", [] {},
         [&]
         {
             ASSERT_NE(elementOf(a), nullptr);
             EXPECT_EQ(elementOf(a)->m_layer, ground);
         }},
        {"added by depth", [&] { c = room->AddInstance(0, 0, 10, 0); },
         [&] { ASSERT_NE(elementOf(c), nullptr); }},
        {"moved to a layer of another depth: the element is kept under a new id",
         [&]
         {
             const CLayerInstanceElement* before = elementOf(c);
             // The id is copied first because the element object stays the same, and its m_id is
             // overwritten by the move.
             const int32_t id = before->m_id;
             // 10 to 50 is too far for the layer to follow, so the element changes layers; from 50
             // to 55, in the next step, the layer goes along.
             SetDepth(room, c, 50);
             EXPECT_EQ(elementOf(c), before);
             EXPECT_NE(elementOf(c)->m_id, id);
         },
         [&] { EXPECT_EQ(elementOf(c)->m_layer->m_depth, 50); }},
        {"alone on its layer: the layer follows", [&] { SetDepth(room, c, 55); },
         [&] { EXPECT_EQ(elementOf(c)->m_layer->m_depth, 55); }},
        {"its layer merged into a dynamic layer of the new depth",
         [&]
         {
             d = room->AddInstance(0, 0, 70, 0);
             // 55 to 70 is a step of 15, so the layer of c moves, meets the dynamic layer of d at
             // 70 and merges into it.
             SetDepth(room, c, 70);
         },
         [&] { EXPECT_EQ(elementOf(c)->m_layer, elementOf(d)->m_layer); }},
        {"moved off a file layer", [&] { SetDepth(room, a, 3); },
         [&] { EXPECT_EQ(elementOf(a)->m_layer->m_depth, 3); }},
        {"deactivated",
         [&]
         {
             a->SetDeactivated(true);
             CLayerManager::UpdateInstanceActivation(room, a);
         },
         [&] { EXPECT_EQ(elementOf(a)->m_layer->m_elements.m_pLast, elementOf(a)); }},
        {"its element moved to another layer", [&] { CLayerManager::MoveElement(room, elementOf(b), other); },
         [&] { EXPECT_EQ(elementOf(b)->m_layer, other); }},
        {"its layer set: off the layer and onto another",
         [&]
         {
             CLayerManager::RemoveInstance(room, b);
             EXPECT_EQ(elementOf(b), nullptr);
             CLayerManager::AddInstanceToLayer(room, ground, b);
         },
         [&] { EXPECT_EQ(elementOf(b)->m_layer, ground); }},
        {"a new element for it: the old one gives way",
         [&]
         {
             CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
             // At this point b still has an element on ground. Adding a second one with the same
             // instance id must move the link over to it.
             element->m_instanceID = b->m_ID;
             CLayerManager::AddNewElement(room, other, element, true);
         },
         [&] { EXPECT_EQ(elementOf(b)->m_layer, other); }},
        {"taken off its layer", [&] { CLayerManager::RemoveInstance(room, c); },
         [&] { EXPECT_EQ(elementOf(c), nullptr); }},
        {"its element removed", [&] { CLayerManager::RemoveElement(room, elementOf(d)->m_id, true, false); },
         [&] { EXPECT_EQ(elementOf(d), nullptr); }},
        {"its element removed by instance id",
         [&]
         {
             CLayer* layer = CLayerManager::GetLayerFromID(room, a->m_LayerID);
             CLayerManager::RemoveStorageInstanceFromLayer(room, layer, a->m_ID);
         },
         [&] { EXPECT_EQ(elementOf(a), nullptr); }},
        {"the room's runtime data undone", [&] { CLayerManager::CleanRoomLayerRuntimeData(room); },
         [&] { EXPECT_EQ(elementOf(b), nullptr); }},
        {"the room's runtime data built again", [&] { CLayerManager::BuildRoomLayerRuntimeData(room); },
         [&]
         {
             // Building binds more than it unbound: b returns to the layer it was on, and c and d,
             // which had no element left, get one again.
             ASSERT_NE(elementOf(b), nullptr);
             EXPECT_EQ(elementOf(b)->m_layer, other);
             ASSERT_NE(elementOf(c), nullptr);
             ASSERT_NE(elementOf(d), nullptr);
         }},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        step.run();
        step.expect();
        ExpectElementLinksMatch(room, step.step);
        // An ASSERT inside a step returns from that lambda only, so the loop has to stop here
        // itself before later steps use a null element.
        if (HasFatalFailure()) return;
    }
}
