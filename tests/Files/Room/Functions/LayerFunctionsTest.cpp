// The layer built-ins and the layer-wide ones, on a packer-built room and on a template chosen as
// the target room.
#include "LayerWorld.h"

#include <map>
#include <set>

#include "Files/Code/GC.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"

namespace
{
using Args = std::vector<TestValue>;

// Starts each test in the running first room, rm_main, whose layer ids 1 to 5 come from the packed
// data. The list is kept by ascending depth, so it opens as Instances 0, Assets 100, Tiles 200,
// Empty 300, Background 1000. The expected list orders and ids below depend on that room staying
// as it is.
class LayerFunctions : public LayerWorld
{
protected:
    // The base set-up has to come first: it registers the layer rows if they are absent, loads the
    // object types and initialises the layer manager, and Start then loads rooms that place
    // instances of those types.
    void SetUp() override
    {
        LayerWorld::SetUp();
        Start();
    }

    // Walks the running room's list from its first layer, so the result shows list order and not
    // id order. A layer with a null name gives "-", which keeps its place visible and avoids
    // building a string from null.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (CLayer* layer = Run_Room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
            names.push_back(layer->m_pName ? layer->m_pName : "-");
        return names;
    }
};
} // namespace

// Walks the table itself instead of a list of names, so a newly added layer row is tested at once.
// A new row whose message follows neither general pattern needs an entry in one of the two
// collections below.
TEST_F(LayerFunctions, EveryRowChecksItsArgumentCount)
{
    // The rows that take any count, and the background rows, compare nothing.
    const std::set<std::string> uncounted = {
        "layer_set_target_room",      "layer_get_target_room",  "layer_reset_target_room",
        "layer_is_draw_depth_forced", "layer_get_forced_depth", "tilemap_get_global_mask",
        "tileset_get_texture",        "tileset_get_uvs",        "tileset_get_name"};
    // Messages that differ from the general pattern. They are compared byte for byte, which is why
    // tilemap_set keeps its trailing line break here.
    const std::map<std::string, std::string> texts = {
        {"layer_get_id_at_depth", "layer_get_id_at_depth() - takes a single argument"},
        {"layer_destroy_instances", "layer_destroy_instances() - takes one argument"},
        {"layer_get_all", "layer_get_all() - doesn't take any arguments"},
        {"layer_get_all_elements", "layer_get_all_elements() - takes one argument"},
        {"layer_get_name", "layer_get_name() - takes a layer name or ID"},
        {"layer_depth", "layer_depth() - wrong number of parameters"},
        {"layer_get_element_layer", "layer_get_element_layer() - takes a single parameter"},
        {"layer_get_element_type", "layer_get_element_type() - takes a single parameter"},
        {"layer_element_move", "layer_element_move() - takes two parameters"},
        {"layer_force_draw_depth", "layer_force_draw_depth() - takes two parameters"},
        {"tilemap_set", "tilemap_set() - wrong number of arguments\n"},
        {"layer_tile_exists", "layer_tile_exists() - takes one or two parameters"},
    };
    // The family can be walked up to the_numb because nothing is registered after it. A family
    // registered later would be drawn into this loop and fail its text checks.
    const int first = Function_Find("layer_get_id");
    bool quoted = false;
    for (int i = first; i < the_numb; ++i)
    {
        const std::string name = the_functions[i].name;
        // From layer_tile_change to layer_tile_get_visible the messages put the row's name in
        // quotes. The flag goes up before the text is built and comes down after the call, so both
        // end rows count as quoted. Moving a row across either end changes the text expected of
        // it.
        if (name == "layer_tile_change") quoted = true;
        if (uncounted.count(name)) continue;
        std::string text = "\"" + name + "\"() - wrong number of arguments";
        // The two region rows lie under the quoted flag but are expected in the plain form, as are
        // the rows outside the quoted run.
        if (!quoted || name == "layer_tile_region" || name == "layer_tile_get_region")
            text = name + "() - wrong number of arguments";
        if (texts.count(name)) text = texts.at(name);
        // One routine under two names: its text names the first.
        if (name == "layer_background_change") text = "layer_background_sprite() - wrong number of arguments";
        // One argument too many; layer_create takes any number above 0, so it gets none.
        const int count = name == "layer_create" ? 0 : the_functions[i].argc + 1;
        // With no arguments layer_create has a message of its own, set after the lookup in the
        // special texts so that nothing overrides it.
        if (name == "layer_create") text = "layer_create() - must have at least 1 argument";
        // A row registered with 2 arguments is called with three zeros. The empty console expected
        // below shows that the count is refused before the row looks up layer 0 and reports it
        // missing.
        const Called called = Call(name.c_str(), Args(size_t(count), Real(0)));
        EXPECT_EQ(called.error, text) << name;
        EXPECT_EQ(called.console, "") << name;
        if (name == "layer_tile_get_visible") quoted = false;
    }
}

// Covers how a layer argument is resolved. layer_get_id reads its argument as text, while the
// other rows take a string as a name, without regard to case, and a number as an id.
TEST_F(LayerFunctions, LayerArgumentsAreNamesOrIds)
{
    Expect({
        {"layer_get_id", {Str("instances")}, Gives(std::to_string(kInstancesLayer))},
        {"layer_get_id", {Str("Nope")}, Gives("-1")},
        {"layer_get_id", {Str("")}, Gives("-1")},
        // A number is read as text: 5 looks for a layer named "5".
        {"layer_get_id", {Real(kEmptyLayer)}, Gives("-1")},
        // Any other kind is an id, truncated.
        {"layer_get_depth", {Real(3.7)}, Gives("100")},
        {"layer_get_depth", {Int64(kTilesLayer)}, Gives("200")},
        {"layer_exists", {Str("TILES")}, Gives("1")},
        {"layer_exists", {Real(99)}, Gives("0")},
    });
    // The new layer is named "5" while id 5 already belongs to Empty. Getting the new id back
    // proves that the number was matched against names and not against ids.
    const int32_t five = Make("layer_create", {Real(10), Str("5")});
    EXPECT_EQ(Quiet("layer_get_id", {Real(5)}), std::to_string(five));
    // The first in list order wins among layers of one name.
    Make("layer_create", {Real(20), Str("twin")});
    // Depth -20 puts this layer ahead of the one at 20 although it was made later, so a lookup
    // that preferred the oldest match would give the wrong id.
    const int32_t shallow = Make("layer_create", {Real(-20), Str("TWIN")});
    EXPECT_EQ(Quiet("layer_get_id", {Str("Twin")}), std::to_string(shallow));
}

// Fixes what each row answers for a layer, element or instance that does not exist. Many setters
// give -1 here and on success alike, so a caller cannot tell the two apart by the result; where a
// row reports the miss, it does so by a console line or a raised error.
TEST_F(LayerFunctions, MissingLayersGiveTheirDefaults)
{
    const Args nope = {Str("nope")};
    // The gaps differ by row: offsets, speeds and visibility read as 0, scripts and shaders as -1,
    // a depth without layers as an array holding -1, and an element without an instance as -4.
    // Scripts may depend on these exact values, so they are not interchangeable.
    Expect({
        {"layer_get_depth", nope, Gives("-1", "layer_get_depth() - layer not found in current room\n")},
        {"layer_destroy", nope, Gives("-1", "layer_destroy() - layer not found in current room\n")},
        {"layer_destroy_instances", nope,
         Gives("-1", "layer_destroy_instances() - can't find specified layer\n")},
        {"layer_add_instance",
         {Str("nope"), Real(kThingId)},
         Raises("layer_add_instance() - could not find specified layer in current room")},
        {"layer_has_instance",
         {Str("nope"), Real(kThingId)},
         Gives("-1", "layer_has_instance() - could not find specified layer in current room\n")},
        {"layer_set_visible",
         {Str("nope"), Real(0)},
         Gives("-1", "layer_set_visible() - could not find specified layer in current room\n")},
        {"layer_get_visible", nope,
         Gives("0", "layer_get_visible() - could not find specified layer in current room\n")},
        {"layer_exists", nope, Gives("0")},
        {"layer_x", {Str("nope"), Real(1)}, Gives("-1")},
        {"layer_y", {Str("nope"), Real(1)}, Gives("-1")},
        {"layer_get_x", nope, Gives("0")},
        {"layer_get_y", nope, Gives("0")},
        {"layer_hspeed", {Str("nope"), Real(1)}, Gives("-1")},
        {"layer_vspeed", {Str("nope"), Real(1)}, Gives("-1")},
        {"layer_get_hspeed", nope, Gives("0")},
        {"layer_get_vspeed", nope, Gives("0")},
        {"layer_script_begin", {Str("nope"), Real(1)}, Gives("-1")},
        {"layer_script_end", {Str("nope"), Real(1)}, Gives("-1")},
        {"layer_shader", {Str("nope"), Real(1)}, Gives("-1")},
        {"layer_get_script_begin", nope, Gives("-1")},
        {"layer_get_script_end", nope, Gives("-1")},
        {"layer_get_shader", nope, Gives("-1")},
        {"layer_get_id_at_depth", {Real(12345)}, Gives("[-1]")},
        {"layer_get_all_elements", nope,
         Gives("-1", "layer_get_all_elements() - can't find specified layer\n")},
        {"layer_get_name", nope, Gives("-1")},
        {"layer_depth", {Str("nope"), Real(5)}, Gives("-1", "layer_depth() - can't find specified layer\n")},
        {"layer_get_element_layer",
         {Real(99999)},
         Gives("-1", "layer_get_element_layer() - can't find specified element\n")},
        {"layer_get_element_type",
         {Real(99999)},
         Gives("-1", "layer_get_element_type() - can't find specified element\n")},
        {"layer_element_move",
         {Real(99999), Real(kEmptyLayer)},
         Gives("-1", "layer_element_move() - can't find specified element\n")},
        {"layer_instance_get_instance", {Real(99999)}, Gives("-4")},
        {"instance_activate_layer", nope, Gives("0")},
        {"instance_deactivate_layer", nope, Gives("0")},
    });
}

// Having no room is a different case from having no such layer. layer_depth, for one, prints a
// line when the layer is missing but is silent here, and layer_get_all gives the number -1 in
// place of an array.
TEST_F(LayerFunctions, WithoutAnyRoomTheRowsKeepTheirDefaults)
{
    // The room is kept aside because the tear-down still ends a started game. The table's checks
    // are non-fatal, so a mismatch does not skip the line that puts the room back.
    CRoom* running = Run_Room;
    Run_Room = nullptr;
    Expect({
        {"layer_get_id", {Str("Tiles")}, Gives("-1")},
        {"layer_get_id_at_depth", {Real(0)}, Gives("[-1]")},
        {"layer_get_all", {}, Gives("-1")},
        {"layer_get_all_elements", {Str("Tiles")}, Gives("-1")},
        {"layer_depth", {Str("Tiles"), Real(1)}, Gives("-1")},
        {"layer_get_element_layer", {Real(0)}, Gives("-1", "layer_get_element_layer() - room is invalid\n")},
        {"layer_get_element_type", {Real(0)}, Gives("-1", "layer_get_element_type() - room is invalid\n")},
        {"layer_element_move", {Real(0), Real(1)}, Gives("-1", "layer_element_move() - room is invalid\n")},
        {"layer_create", {Real(0)}, Raises("layer_create() - can't create layer")},
        {"layer_sprite_create",
         {Str("Tiles"), Real(0), Real(0), Real(0)},
         Raises("layer_sprite_create() - could not find specified layer in current room\n")},
        {"layer_tile_create",
         {Str("Tiles"), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(1)},
         Gives("-1", "layer_tile_create() - could not find specified layer in current room\n")},
        {"tilemap_get",
         {Real(0), Real(0), Real(0)},
         Gives("-1", "tilemap_get() - couldn't find specified tilemap\n")},
        {"sequence_instance_exists", {Real(0)}, Gives("false")},
    });
    Run_Room = running;
}

TEST_F(LayerFunctions, SettersAndGettersOfALayer)
{
    // The rows run in order and share the layer: the setters write through the name or the id, and
    // the getters then read through "tiles" in lower case, so both ways must reach the same layer.
    // The shader index 6.9 is truncated to 6. Assets is read as well, to show that hiding Tiles
    // left it visible.
    Expect({
        {"layer_x", {Str("Tiles"), Real(2.5)}, Gives("-1")},
        {"layer_y", {Str("Tiles"), Real(-3)}, Gives("-1")},
        {"layer_hspeed", {Real(kTilesLayer), Real(0.25)}, Gives("-1")},
        {"layer_vspeed", {Real(kTilesLayer), Real(4)}, Gives("-1")},
        {"layer_shader", {Str("Tiles"), Real(6.9)}, Gives("-1")},
        {"layer_set_visible", {Str("Tiles"), Real(0)}, Gives("-1")},
        // The original offset 8 is replaced.
        {"layer_get_x", {Str("tiles")}, Gives("2.5")},
        {"layer_get_y", {Str("tiles")}, Gives("-3")},
        {"layer_get_hspeed", {Str("tiles")}, Gives("0.25")},
        {"layer_get_vspeed", {Str("tiles")}, Gives("4")},
        {"layer_get_shader", {Str("tiles")}, Gives("6")},
        {"layer_get_visible", {Str("tiles")}, Gives("0")},
        {"layer_get_visible", {Str("Assets")}, Gives("1")},
        {"layer_get_name", {Real(kAssetsLayer)}, Gives("\"Assets\"")},
        {"layer_get_name", {Str("ASSETS")}, Gives("\"Assets\"")},
    });
    // A layer without a name reads as the empty string.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(Run_Room, 5);
    // The empty string tells an unnamed layer from a missing one, for which the same row gives -1.
    EXPECT_EQ(Quiet("layer_get_name", {Real(dynamic->m_id)}), "\"\"");
}

// Dynamic layers take part in the depth order but are hidden from scripts that list layers. The
// one made between A and B sits at the same depth, so leaving it out must not end the search
// before B.
TEST_F(LayerFunctions, IdsAtADepthLeaveOutDynamicLayers)
{
    const int32_t a = Make("layer_create", {Real(77), Str("A")});
    CLayerManager::AddDynamicLayer(Run_Room, 77);
    const int32_t b = Make("layer_create", {Real(77), Str("B")});
    CLayerManager::AddDynamicLayer(Run_Room, 78);
    EXPECT_EQ(Quiet("layer_get_id_at_depth", {Real(77)}),
              "[" + std::to_string(a) + "," + std::to_string(b) + "]");
    // The dynamic layer is the sole one at 78, and the answer is the same as for a depth with no
    // layer at all.
    EXPECT_EQ(Quiet("layer_get_id_at_depth", {Real(78)}), "[-1]");
    // layer_get_all leaves them out too, in list order.
    EXPECT_EQ(Quiet("layer_get_all"), "[2," + std::to_string(a) + "," + std::to_string(b) + ",3,4,5,1]");
}

TEST_F(LayerFunctions, AnUnnamedLayerIsNamedAfterItsIdInHexadecimal)
{
    // The next id is the counter plus one, so 25 leads to 26, which is 1a in hexadecimal. An id
    // below 10 would read the same in decimal and prove nothing, and a letter digit also fixes the
    // lower case.
    CLayerManager::m_CurrentLayerID = 25;
    EXPECT_EQ(Quiet("layer_create", {Real(-5)}), "26");
    EXPECT_EQ(Quiet("layer_get_name", {Real(26)}), "\"_layer_1a\"");
    EXPECT_EQ(Quiet("layer_get_id", {Str("_LAYER_1A")}), "26");
    EXPECT_EQ(Quiet("layer_get_depth", {Real(26)}), "-5");
    // Extra arguments are ignored.
    EXPECT_EQ(Quiet("layer_create", {Real(1), Str("named"), Real(3)}), "27");
}

TEST_F(LayerFunctions, DestroyingALayerDestroysItsLiveInstances)
{
    CInstance* thing = CInstance::Find(kThingId);
    CInstance* child = CInstance::Find(kChildId);
    ASSERT_TRUE(thing && child);
    // Deactivated before the destroy, so that one layer holds both a live and an inactive instance
    // and the two outcomes can be compared.
    child->SetDeactivated(true);
    EXPECT_EQ(Quiet("layer_destroy", {Str("Instances")}), "-1");
    EXPECT_EQ(Quiet("layer_exists", {Str("Instances")}), "0");
    // The pointer taken before the destroy is still read here: the instance is marked for removal,
    // not freed at once.
    EXPECT_TRUE(thing->Marked());
    // The deactivated one stays alive, on no layer.
    EXPECT_FALSE(child->Marked());
    // Both the id and the flag have to be cleared, since the instance outlives its layer and would
    // otherwise go on naming one that is gone.
    EXPECT_EQ(child->m_LayerID, -1);
    EXPECT_EQ(child->m_InstFlags & INSTANCE_ON_LAYER, 0u);
}

TEST_F(LayerFunctions, DestroyingTheInstancesOfALayerKeepsTheLayerAndItsOtherElements)
{
    // A sprite element shares the layer with the two instances. When it alone is listed
    // afterwards, the row has picked out instance elements and not emptied the whole list.
    const int32_t sprite = Make("layer_sprite_create", {Str("Instances"), Real(0), Real(0), Real(1)});
    EXPECT_EQ(Quiet("layer_destroy_instances", {Str("Instances")}), "-1");
    EXPECT_TRUE(CInstance::Find(kThingId)->Marked());
    EXPECT_TRUE(CInstance::Find(kChildId)->Marked());
    EXPECT_EQ(Quiet("layer_get_all_elements", {Str("Instances")}), "[" + std::to_string(sprite) + "]");
    // An emptied dynamic layer stays too.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(Run_Room, 9);
    // Taking the last instance off a dynamic layer by moving it drops the layer, so this checks
    // that destroying its instances does not do the same.
    CInstance* made = Run_Room->AddInstance(0, 0, dynamic, kOther);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Quiet("layer_destroy_instances", {Real(dynamic->m_id)}), "-1");
    EXPECT_EQ(Quiet("layer_exists", {Real(dynamic->m_id)}), "1");
    EXPECT_EQ(Quiet("layer_get_all_elements", {Real(dynamic->m_id)}), "[]");
}

TEST_F(LayerFunctions, HasInstanceByIdOrByObjectAndItsDescendants)
{
    // The second argument may be an instance id such as 100001 or an object index such as 1. A
    // known instance or object that is absent from the layer gives a silent -1, whereas an unknown
    // instance id also prints a line.
    Expect({
        {"layer_has_instance", {Str("Instances"), Real(kThingId)}, Gives("1")},
        // On another layer: -1, not 0.
        {"layer_has_instance", {Str("Assets"), Real(kThingId)}, Gives("-1")},
        {"layer_has_instance", {Str("Instances"), Real(kChild)}, Gives("1")},
        {"layer_has_instance", {Str("Instances"), Real(kOther)}, Gives("-1")},
        {"layer_has_instance",
         {Str("Instances"), Real(199999)},
         Gives("-1", "layer_has_instance() - could not find specified instance\n")},
    });
    // With the Thing moved away, the Child still stands for its parent object.
    EXPECT_EQ(Quiet("layer_add_instance", {Str("Assets"), Real(kThingId)}), "-1");
    // Object 0 is the parent of the Child's object, so the remaining Child satisfies the search.
    EXPECT_EQ(Quiet("layer_has_instance", {Str("Instances"), Real(kThing)}), "1");
    // Inheritance counts downwards only: the Thing now on Assets is not an instance of the object
    // derived from its own.
    EXPECT_EQ(Quiet("layer_has_instance", {Str("Assets"), Real(kChild)}), "-1");
}

TEST_F(LayerFunctions, AddingALiveInstanceMovesIt)
{
    CInstance* thing = CInstance::Find(kThingId);
    // Besides changing the layer id, the move gives the instance the depth of its new layer, here
    // 300 in place of 0.
    EXPECT_EQ(Quiet("layer_add_instance", {Str("Empty"), Real(kThingId)}), "-1");
    EXPECT_EQ(thing->m_LayerID, kEmptyLayer);
    EXPECT_EQ(thing->m_depth, 300);
    EXPECT_EQ(Quiet("layer_has_instance", {Str("Instances"), Real(kThingId)}), "-1");
    // Onto the layer it stands on, alone on a dynamic layer: it stays (taking it off first would
    // drop the emptied layer it is to be put on).
    CLayer* dynamic = CLayerManager::AddDynamicLayer(Run_Room, 55);
    // The id is copied first so that the later checks need not read through the layer pointer,
    // which would dangle if the layer were dropped.
    const int32_t id = dynamic->m_id;
    // The first call brings the instance over from Empty; the second is the case in question,
    // where source and target are the same layer.
    EXPECT_EQ(Quiet("layer_add_instance", {Real(id), Real(kThingId)}), "-1");
    EXPECT_EQ(Quiet("layer_add_instance", {Real(id), Real(kThingId)}), "-1");
    EXPECT_EQ(thing->m_LayerID, id);
    EXPECT_EQ(Quiet("layer_has_instance", {Real(id), Real(kThingId)}), "1");
    Expect({
        {"layer_add_instance",
         {Str("Empty"), Real(123456)},
         Raises("layer_add_instance() - could not find specified instance")},
        {"layer_add_instance",
         {Str("Empty"), Real(-5)},
         Raises("layer_add_instance() - could not find specified instance")},
    });
}

TEST_F(LayerFunctions, OnATemplateAddingAnInstancePlacesAnElementHoldingItsId)
{
    // From here the rows work on the template of room 1 and not on the running room. The tear-down
    // sets the target back to -1, so the choice does not leak into the next test.
    EXPECT_EQ(Quiet("layer_set_target_room", {Real(1)}), "undefined");
    EXPECT_EQ(Quiet("layer_add_instance", {Str("Floor"), Real(kOtherId)}), "-1");
    CRoom* other = Template(1);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(other, kOtherId), 21);
    // The placed id was moved from layer 20 to layer 21, not copied, so its old layer is left
    // empty.
    EXPECT_EQ(Quiet("layer_get_all_elements", {Str("Instances")}), "[]");
    // No instance of the id needs to exist.
    EXPECT_EQ(Quiet("layer_add_instance", {Str("Instances"), Real(555)}), "-1");
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(other, 555), 20);
    // The running room is untouched.
    EXPECT_EQ(CInstance::Find(kThingId)->m_LayerID, kInstancesLayer);
    // A template's elements hold ids of instances that are not live.
    EXPECT_EQ(Call("layer_has_instance", {Str("Floor"), Real(kOtherId)}),
              Gives("-1", "layer_has_instance() - could not find specified instance\n"));
}

TEST_F(LayerFunctions, ScriptsAreStoredAsGivenAndMakeTheScriptInstance)
{
    // The shared script instance is removed first so that its creation can be observed. Storing
    // -1, meaning no script, must not create it; storing index 3 must.
    CLayerManager::DestroyScriptInstance();
    EXPECT_EQ(Quiet("layer_script_begin", {Str("Tiles"), Real(-1)}), "-1");
    EXPECT_EQ(CLayerManager::m_pScriptInstance, nullptr);
    EXPECT_EQ(Quiet("layer_script_end", {Str("Tiles"), Real(3)}), "-1");
    EXPECT_NE(CLayerManager::m_pScriptInstance, nullptr);
    EXPECT_EQ(Quiet("layer_get_script_begin", {Str("Tiles")}), "-1");
    EXPECT_EQ(Quiet("layer_get_script_end", {Str("Tiles")}), "3");
}

// Follows the ownership of method values: the layer keeps a proxy object known to the collector,
// and through it the begin and end methods stay reachable until the layer is destroyed.
TEST_F(LayerFunctions, AMethodStoredAsAScriptLivesAsLongAsItsLayer)
{
    CScriptRef* begin = NewMethod(F_LayerGetId);
    CScriptRef* end = NewMethod(F_LayerGetId);
    EXPECT_EQ(Quiet("layer_script_begin", {Str("Tiles"), Kind(VALUE_OBJECT, int64_t(begin))}), "-1");
    CLayer* layer = LayerNamed("Tiles");
    Layer_GCProxy* proxy = layer->m_gcproxy;
    ASSERT_NE(proxy, nullptr);
    // The end script goes from a number to a method while begin already holds one. The proxy has
    // to be reused, for a second one would leave the begin method without its holder.
    EXPECT_EQ(Quiet("layer_script_end", {Str("Tiles"), Real(2)}), "-1");
    EXPECT_EQ(Quiet("layer_script_end", {Str("Tiles"), Kind(VALUE_OBJECT, int64_t(end))}), "-1");
    EXPECT_EQ(layer->m_gcproxy, proxy);
    TestValue read;
    EXPECT_EQ(Call("layer_get_script_begin", {Str("Tiles")}, read).error, "");
    // The getter hands back the very object that was stored, not a copy of the method.
    EXPECT_EQ(read.v.pObj, begin);

    for (int i = 0; i < 3; ++i)
        DoFullGC();
    EXPECT_TRUE(Registered(begin));
    EXPECT_TRUE(Registered(end));
    EXPECT_TRUE(Registered(proxy));

    // The test's own reference is released before the layer goes, so that it cannot be what keeps
    // the begin method alive. After the collections below, the three pointers may name freed
    // objects and must not be read through.
    FREE_RValue(&read.v);
    EXPECT_EQ(Quiet("layer_destroy", {Str("Tiles")}), "-1");
    for (int i = 0; i < 3; ++i)
        DoFullGC();
    EXPECT_FALSE(Registered(begin));
    EXPECT_FALSE(Registered(end));
    EXPECT_FALSE(Registered(proxy));
}

// ---------------------------------------------------------------------------------------------
// Layer-wide and element-wide

TEST_F(LayerFunctions, TheTargetRoomIsATemplateWhenItExists)
{
    // The target index carries over from row to row, so the order matters. It is stored unchecked,
    // which is why 99 reads back as 99 although the lookups fall back to the running room. "Floor"
    // exists only in the template and "Tiles" only in the running room, so each lookup shows which
    // room answered.
    Expect({
        {"layer_get_target_room", {}, Gives("-1")},
        {"layer_set_target_room", {Real(1)}, Gives("undefined")},
        {"layer_get_target_room", {}, Gives("1")},
        {"layer_get_id", {Str("Floor")}, Gives("21")},
        {"layer_get_all", {}, Gives("[20,21]")},
        // A room index naming no room leaves the rows on the running room.
        {"layer_set_target_room", {Real(99)}, Gives("undefined")},
        {"layer_get_target_room", {}, Gives("99")},
        {"layer_get_id", {Str("Floor")}, Gives("-1")},
        {"layer_get_id", {Str("Tiles")}, Gives(std::to_string(kTilesLayer))},
        {"layer_reset_target_room", {Real(3)}, Gives("undefined")},
        {"layer_get_target_room", {}, Gives("-1")},
        // Without an argument nothing changes.
        {"layer_set_target_room", {}, Gives("undefined")},
        {"layer_get_target_room", {}, Gives("-1")},
    });
}

TEST_F(LayerFunctions, ListsElementsAndTellsTheirLayerAndKind)
{
    const int32_t map = ElementId("Tiles", LAYER_ELEMENT_TILEMAP);
    const int32_t sprite = ElementId("Assets", LAYER_ELEMENT_SPRITE);
    // A missing tilemap would give -1 and make the rows below fail with misleading text, so the
    // test stops here instead.
    ASSERT_GE(map, 0);
    Expect({
        {"layer_get_all_elements", {Str("tiles")}, Gives("[" + std::to_string(map) + "]")},
        {"layer_get_all_elements", {Str("Empty")}, Gives("[]")},
        {"layer_get_element_layer", {Real(map)}, Gives(std::to_string(kTilesLayer))},
        {"layer_get_element_type", {Real(map)}, Gives("5")},
        {"layer_get_element_type", {Real(sprite)}, Gives("4")},
        {"layer_get_element_type", {Real(ElementId("Instances", LAYER_ELEMENT_INSTANCE))}, Gives("2")},
    });
    // Instance elements have ids of their own, apart from the ids of the instances they hold, so
    // the expected text is built by walking the list. The comma is added once something follows
    // the bracket: elements 7 and 8 would give "[7,8]".
    std::string holders = "[";
    for (CLayerElementBase* at = LayerNamed("Instances")->m_elements.m_pFirst; at; at = at->m_pNext)
        holders += (holders.size() > 1 ? "," : "") + std::to_string(at->m_id);
    EXPECT_EQ(Quiet("layer_get_all_elements", {Str("Instances")}), holders + "]");
    EXPECT_EQ(LayerNamed("Instances")->m_elements.m_Count, 2);
}

TEST_F(LayerFunctions, ChangingALayerDepthMovesItAndQueuesItsInstancesOnce)
{
    // Instances already lies at depth 0, so setting 0 again must queue nothing.
    EXPECT_EQ(Quiet("layer_depth", {Str("Instances"), Real(0)}), "-1");
    EXPECT_EQ(g_InstanceChangeDepth.m_Count, 0);
    EXPECT_EQ(Quiet("layer_depth", {Str("Instances"), Real(150)}), "-1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Assets", "Instances", "Tiles", "Empty", "Background"}));
    EXPECT_EQ(CInstance::Find(kThingId)->m_depth, 150);
    EXPECT_EQ(CInstance::Find(kChildId)->m_depth, 150);
    EXPECT_EQ(g_InstanceChangeDepth.m_Count, 2);
    // The depth is truncated to 160. Both instances still wait in the queue from the change to
    // 150, so the count stays at 2 and does not rise to 4.
    EXPECT_EQ(Quiet("layer_depth", {Str("Instances"), Real(160.9)}), "-1");
    EXPECT_EQ(g_InstanceChangeDepth.m_Count, 2);
    EXPECT_EQ(Quiet("layer_get_depth", {Str("Instances")}), "160");
    // The step's update leaves them on their layer.
    UpdateActiveLists();
    EXPECT_EQ(CInstance::Find(kThingId)->m_LayerID, kInstancesLayer);
    EXPECT_EQ(Quiet("layer_depth", {Str("Instances"), Real(-1000)}), "-1");
    EXPECT_EQ(Names().front(), "Instances");
}

TEST_F(LayerFunctions, MovingAnElementTakesALayerIdOnly)
{
    const int32_t sprite = ElementId("Assets", LAYER_ELEMENT_SPRITE);
    const int32_t holder = ElementId("Instances", LAYER_ELEMENT_INSTANCE);
    // Repeating the move onto the element's own layer must neither fail nor list it twice. An
    // unknown target is refused with a console line.
    Expect({
        {"layer_element_move", {Real(sprite), Real(kEmptyLayer)}, Gives("-1")},
        {"layer_get_element_layer", {Real(sprite)}, Gives(std::to_string(kEmptyLayer))},
        {"layer_element_move", {Real(sprite), Real(kEmptyLayer)}, Gives("-1")},
        {"layer_get_all_elements", {Str("Empty")}, Gives("[" + std::to_string(sprite) + "]")},
        {"layer_element_move",
         {Real(sprite), Real(999)},
         Gives("-1", "layer_element_move() - can't find target layer\n")},
    });
    // Unlike most layer arguments, the target here is not looked up by name: a string raises an
    // error even though a layer called "Assets" exists.
    EXPECT_NE(Call("layer_element_move", {Real(sprite), Str("Assets")}).error, "");
    // An instance element takes its instance along, keeping its depth.
    CInstance* instance = CInstance::Find(int32_t(Number("layer_instance_get_instance", {Real(holder)})));
    ASSERT_NE(instance, nullptr);
    // The instance follows its element to Tiles but keeps depth 0, although that layer lies at
    // 200. layer_add_instance, by contrast, gives the instance the depth of the layer.
    EXPECT_EQ(Quiet("layer_element_move", {Real(holder), Real(kTilesLayer)}), "-1");
    EXPECT_EQ(instance->m_LayerID, kTilesLayer);
    EXPECT_EQ(instance->m_depth, 0);
    // A sprite element holds no instance and answers -4, just as an unknown element id does.
    EXPECT_EQ(Quiet("layer_instance_get_instance", {Real(sprite)}), "-4");
}

TEST_F(LayerFunctions, ForcedDrawDepthIsClamped)
{
    // Depths are held to the range -16000 to 16000 and lose their fraction. The last call shows
    // that the depth is stored even while forcing is switched off, so the flag and the value must
    // be read separately.
    Expect({
        {"layer_is_draw_depth_forced", {}, Gives("0")},
        {"layer_force_draw_depth", {Real(1), Real(99999)}, Gives("undefined")},
        {"layer_is_draw_depth_forced", {}, Gives("1")},
        {"layer_get_forced_depth", {}, Gives("16000")},
        {"layer_force_draw_depth", {Real(1), Real(-20000.7)}, Gives("undefined")},
        {"layer_get_forced_depth", {}, Gives("-16000")},
        {"layer_force_draw_depth", {Real(0), Real(12.9)}, Gives("undefined")},
        {"layer_is_draw_depth_forced", {}, Gives("0")},
        {"layer_get_forced_depth", {}, Gives("12")},
    });
}

TEST_F(LayerFunctions, ActivationWalksStopAtTheFirstInstanceAlreadyChanged)
{
    CInstance* thing = CInstance::Find(kThingId);
    CInstance* child = CInstance::Find(kChildId);
    // The result is 0 on success as well as for a missing layer, so the test has to look at the
    // instances themselves.
    EXPECT_EQ(Quiet("instance_deactivate_layer", {Str("Instances")}), "0");
    EXPECT_TRUE(thing->Deactivated());
    EXPECT_TRUE(child->Deactivated());
    EXPECT_EQ(g_InstanceActivateDeactive.m_Count, 2);
    // Everything is already inactive, so this call stops at the first instance. The pending
    // changes are then applied before the opposite request is made.
    EXPECT_EQ(Quiet("instance_deactivate_layer", {Str("Instances")}), "0");
    UpdateActiveLists();
    EXPECT_EQ(Quiet("instance_activate_layer", {Str("Instances")}), "0");
    EXPECT_FALSE(thing->Deactivated());
    EXPECT_FALSE(child->Deactivated());
    UpdateActiveLists();

    // The first instance element's instance already deactivated: nothing changes.
    CLayerElementBase* first = LayerNamed("Instances")->m_elements.m_pFirst;
    CInstance* front = static_cast<CLayerInstanceElement*>(first)->m_pInstance;
    // Whichever instance leads the list becomes the front one, so the test does not depend on the
    // order in which the loader linked them. The cast above it holds because this layer contains
    // instance elements alone.
    CInstance* second = front == thing ? child : thing;
    // The walk meets the inactive front instance and ends there, leaving the second one active.
    // Skipping over it instead would change which instances a script call reaches.
    front->SetDeactivated(true);
    EXPECT_EQ(Quiet("instance_deactivate_layer", {Str("Instances")}), "0");
    EXPECT_FALSE(second->Deactivated());
    // A template's elements hold no live instances.
    EXPECT_EQ(Quiet("layer_set_target_room", {Real(1)}), "undefined");
    // The template's Instances layer has an element that carries an id but no live instance, so
    // the walk must cope with that and still give 0.
    EXPECT_EQ(Quiet("instance_deactivate_layer", {Str("Instances")}), "0");
}
