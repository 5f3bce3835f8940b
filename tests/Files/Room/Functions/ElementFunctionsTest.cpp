// The background, sprite and tile element built-ins, and the sequence element rows on an element
// whose sequence does not exist (SequencePlayTest has them on playing sequences).
#include "LayerWorld.h"

namespace
{
using Args = std::vector<TestValue>;

// Holds the ids of one element of each of five kinds, found in the started room. The tests call
// the built-ins by name through the base class helpers and compare the results as text, so an id
// of one kind can be passed to another kind's rows to see how they refuse it.
class ElementFunctions : public LayerWorld
{
protected:
    // The base set-up and Start() come first because the ids are looked up by layer name and kind
    // in the running room. A fatal assertion here makes GoogleTest skip the test body, so no test
    // runs with an id that was not found.
    void SetUp() override
    {
        LayerWorld::SetUp();
        Start();
        m_background = ElementId("Background", LAYER_ELEMENT_BACKGROUND);
        // Three of the elements share the layer "Assets", so only the kind tells these lookups
        // apart.
        m_sprite = ElementId("Assets", LAYER_ELEMENT_SPRITE);
        m_tile = ElementId("Assets", LAYER_ELEMENT_TILE);
        m_sequence = ElementId("Assets", LAYER_ELEMENT_SEQUENCE);
        m_map = ElementId("Tiles", LAYER_ELEMENT_TILEMAP);
        ASSERT_TRUE(m_background >= 0 && m_sprite >= 0 && m_tile >= 0 && m_sequence >= 0 && m_map >= 0);
    }

    // The quiet results of a getter row for each element id.
    std::vector<std::string> Read(const char* name, const std::vector<int32_t>& ids)
    {
        std::vector<std::string> out;
        for (int32_t id : ids)
            out.push_back(Quiet(name, {Real(id)}));
        return out;
    }

    // The initial -1 is outside the range SetUp accepts, so an id that was not found cannot pass
    // for a real one.
    int32_t m_background = -1, m_sprite = -1, m_tile = -1, m_sequence = -1, m_map = -1;
};

using Texts = std::vector<std::string>;
} // namespace

// ---------------------------------------------------------------------------------------------
// Background elements

TEST_F(ElementFunctions, ALayersBackgroundIsTheElementNamedLikeIt)
{
    // The layer may be given by name, whatever its case, or by id. The exists row wants both parts
    // to hold: the element must be on the given layer and must be a background, so the sprite on
    // "Assets" answers 0 although it is there.
    Expect({
        {"layer_background_get_id", {Str("BACKGROUND")}, Gives(std::to_string(m_background))},
        {"layer_background_get_id", {Real(kBackgroundLayer)}, Gives(std::to_string(m_background))},
        {"layer_background_get_id", {Str("Assets")}, Gives("-1")},
        {"layer_background_get_id", {Str("nope")}, Gives("-1")},
        {"layer_background_exists", {Str("Background"), Real(m_background)}, Gives("1")},
        {"layer_background_exists", {Str("Empty"), Real(m_background)}, Gives("0")},
        {"layer_background_exists", {Str("Assets"), Real(m_sprite)}, Gives("0")},
        // From the file: white (the colour's low 24 bits), opaque.
        {"layer_background_get_sprite", {Real(m_background)}, Gives("3")},
        {"layer_background_get_blend", {Real(m_background)}, Gives("16777215")},
        {"layer_background_get_alpha", {Real(m_background)}, Gives("1")},
    });
    // A created background has no name, so a layer holding only that has none.
    const int32_t made = Make("layer_background_create", {Str("Empty"), Real(4)});
    // The same element is missing to the lookup by name and present to the lookup by id, so -1
    // from layer_background_get_id does not prove that a layer has no background.
    EXPECT_EQ(Quiet("layer_background_get_id", {Str("Empty")}), "-1");
    EXPECT_EQ(Quiet("layer_background_exists", {Str("Empty"), Real(made)}), "1");
}

// Runs one list of getters three times: on a new element, on an id nothing has, and again after
// the setters. The second pass shows which answers a script gets for a missing element, as these
// differ from the defaults of a new one.
TEST_F(ElementFunctions, ACreatedBackgroundStartsWithItsDefaultsAndTakesEverySetter)
{
    const int32_t id = Make("layer_background_create", {Str("Empty"), Real(4)});
    // The order here is the order of the three expected lists below, so a field added here needs
    // an entry at the same place in each of them.
    const Texts getters = {"visible", "sprite", "htiled", "vtiled", "xscale", "yscale",
                           "stretch", "blend",  "alpha",  "index",  "speed"};
    std::vector<std::string> fresh, missing;
    for (const std::string& field : getters)
    {
        const std::string row = "layer_background_get_" + field;
        fresh.push_back(Quiet(row.c_str(), {Real(id)}));
        missing.push_back(Quiet(row.c_str(), {Real(99999)}));
    }
    // The 4 is the sprite passed to the create row; the rest are defaults. Blend reads as -1 here,
    // while a new sprite element's reads as 4294967295: both are 32 set bits, one taken as signed
    // and the other as unsigned.
    EXPECT_EQ(fresh, (Texts{"1", "4", "0", "0", "1", "1", "0", "-1", "1", "0", "1"}));
    // A missing element does not answer with one common value: visible and both scales give 1,
    // sprite and index give -1, and the others give 0. A getter's result therefore cannot serve as
    // a test for existence.
    EXPECT_EQ(missing, (Texts{"1", "-1", "0", "0", "1", "1", "0", "0", "0", "-1", "0"}));

    // Each setter gives -1 on success too, so only the getters afterwards show that a value
    // arrived. The sprite is set last on purpose of the check below: index 2.75 and speed 3 were
    // set before it and must survive the change.
    Expect({
        {"layer_background_visible", {Real(id), Real(0)}, Gives("-1")},
        {"layer_background_htiled", {Real(id), Real(1)}, Gives("-1")},
        {"layer_background_vtiled", {Real(id), Bool(1)}, Gives("-1")},
        {"layer_background_xscale", {Real(id), Real(2.5)}, Gives("-1")},
        {"layer_background_yscale", {Real(id), Real(-1)}, Gives("-1")},
        {"layer_background_stretch", {Real(id), Real(1)}, Gives("-1")},
        {"layer_background_blend", {Real(id), Real(255)}, Gives("-1")},
        {"layer_background_alpha", {Real(id), Real(0.5)}, Gives("-1")},
        {"layer_background_index", {Real(id), Real(2.75)}, Gives("-1")},
        {"layer_background_speed", {Real(id), Real(3)}, Gives("-1")},
        {"layer_background_sprite", {Real(id), Real(8)}, Gives("-1")},
    });
    std::vector<std::string> set;
    for (const std::string& field : getters)
        set.push_back(Quiet(("layer_background_get_" + field).c_str(), {Real(id)}));
    // The index keeps its fraction, 2.75, and vtiled reads as 1 although it was given as a bool.
    EXPECT_EQ(set, (Texts{"0", "8", "1", "1", "2.5", "-1", "1", "255", "0.5", "2.75", "3"}));
    // layer_background_change is the same routine as layer_background_sprite.
    EXPECT_EQ(Quiet("layer_background_change", {Real(id), Real(9)}), "-1");
    EXPECT_EQ(Quiet("layer_background_get_sprite", {Real(id)}), "9");
}

TEST_F(ElementFunctions, CreateRowsNeedALayer)
{
    // The rows do not fail alike. The background, sprite and sequence rows raise an error, while
    // the tile row gives -1 with a message, so a script goes on after a failed layer_tile_create.
    Expect({
        {"layer_background_create",
         {Str("nope"), Real(0)},
         Raises("layer_background_create() - could not find specified layer in current room")},
        {"layer_sprite_create",
         {Str("nope"), Real(0), Real(0), Real(0)},
         Raises("layer_sprite_create() - could not find specified layer in current room\n")},
        {"layer_tile_create",
         {Str("nope"), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(1)},
         Gives("-1", "layer_tile_create() - could not find specified layer in current room\n")},
        {"layer_sequence_create",
         {Str("nope"), Real(0), Real(0), Real(0)},
         Raises("layer_sequence_create() - could not find specified layer in current room")},
    });
}

// ---------------------------------------------------------------------------------------------
// Sprite elements

TEST_F(ElementFunctions, SpriteElementsByNameAndTheirFields)
{
    // The name is matched without regard to case, but only among the sprite elements of the given
    // layer: "seq_intro" finds none on "Assets", and the right name on the layer "Tiles" finds
    // none either.
    Expect({
        {"layer_sprite_get_id", {Str("Assets"), Str("SPR_TREE")}, Gives(std::to_string(m_sprite))},
        {"layer_sprite_get_id", {Str("Assets"), Str("seq_intro")}, Gives("-1")},
        {"layer_sprite_get_id", {Str("Tiles"), Str("spr_tree")}, Gives("-1")},
        {"layer_sprite_exists", {Str("Assets"), Real(m_sprite)}, Gives("1")},
        {"layer_sprite_exists", {Str("Assets"), Real(m_tile)}, Gives("0")},
        {"layer_sprite_get_sprite", {Real(m_sprite)}, Gives("7")},
        {"layer_sprite_get_x", {Real(m_sprite)}, Gives("5")},
        {"layer_sprite_get_y", {Real(m_sprite)}, Gives("6")},
    });

    // The three numbers differ, so swapped arguments would show: x is 10.5, y is -20 and the
    // sprite is 5.
    const int32_t id = Make("layer_sprite_create", {Str("Empty"), Real(10.5), Real(-20), Real(5)});
    const Texts getters = {"sprite", "index", "speed", "xscale", "yscale",
                           "angle",  "blend", "alpha", "x",      "y"};
    std::vector<std::string> fresh, missing, background;
    for (const std::string& field : getters)
    {
        const std::string row = "layer_sprite_get_" + field;
        fresh.push_back(Quiet(row.c_str(), {Real(id)}));
        missing.push_back(Quiet(row.c_str(), {Real(99999)}));
        background.push_back(Quiet(row.c_str(), {Real(m_background)}));
    }
    EXPECT_EQ(fresh, (Texts{"5", "0", "1", "1", "1", "0", "4294967295", "1", "10.5", "-20"}));
    EXPECT_EQ(missing, (Texts{"-1", "-1", "0", "1", "1", "0", "0", "0", "0", "0"}));
    // An id that exists but belongs to a background gets the same answers as an id that nothing
    // has.
    EXPECT_EQ(background, missing);

    // Runs parallel to the getters: entry i of both lists is the same field, and only the first
    // differs in name, "change" against "sprite".
    const Texts setters = {"change", "index", "speed", "xscale", "yscale",
                           "angle",  "blend", "alpha", "x",      "y"};
    for (size_t i = 0; i < setters.size(); ++i)
    {
        const std::string row = "layer_sprite_" + setters[i];
        // Each field gets its own value, i + 0.5, so a setter that wrote to a neighbouring field
        // would show below.
        EXPECT_EQ(Quiet(row.c_str(), {Real(id), Real(double(i) + 0.5)}), "-1") << row;
        // On an element of another kind: nothing, silently.
        EXPECT_EQ(Quiet(row.c_str(), {Real(m_background), Real(1)}), "-1") << row;
    }
    std::vector<std::string> set;
    for (const std::string& field : getters)
        set.push_back(Quiet(("layer_sprite_get_" + field).c_str(), {Real(id)}));
    // Sprite and blend are whole numbers and drop the fraction: 0.5 reads as 0 and, for blend at i
    // = 6, 6.5 reads as 6. The other fields keep theirs.
    EXPECT_EQ(set, (Texts{"0", "1.5", "2.5", "3.5", "4.5", "5.5", "6", "7.5", "8.5", "9.5"}));
    EXPECT_EQ(Quiet("layer_background_get_visible", {Real(m_background)}), "1");
}

TEST_F(ElementFunctions, DestroyRowsRemoveAnElementOfAnyKind)
{
    // The kind in a destroy row's name is not checked: here the background row removes a sprite,
    // and below the sequence row removes a tile and the tile row a background.
    EXPECT_EQ(Quiet("layer_background_destroy", {Real(m_sprite)}), "-1");
    EXPECT_EQ(Quiet("layer_sprite_exists", {Str("Assets"), Real(m_sprite)}), "0");
    EXPECT_EQ(Quiet("layer_sequence_destroy", {Real(m_tile)}), "-1");
    EXPECT_EQ(Quiet("layer_tile_exists", {Real(m_tile)}), "0");
    EXPECT_EQ(Quiet("layer_tile_destroy", {Real(m_background)}), "-1");
    EXPECT_EQ(Quiet("layer_background_get_id", {Str("Background")}), "-1");
    EXPECT_EQ(Quiet("layer_tilemap_destroy", {Real(99999)}), "-1");
    // The last element of a dynamic layer takes the layer with it.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(Run_Room, 42);
    // The id is copied now because the layer goes away with its last element, and the final check
    // still needs it.
    const int32_t layer = dynamic->m_id;
    const int32_t sprite = Make("layer_sprite_create", {Real(layer), Real(0), Real(0), Real(0)});
    EXPECT_EQ(Quiet("layer_sprite_destroy", {Real(sprite)}), "-1");
    EXPECT_EQ(Quiet("layer_exists", {Real(layer)}), "0");
    // An instance element's instance is taken off its layer, not destroyed.
    const int32_t holder = ElementId("Instances", LAYER_ELEMENT_INSTANCE);
    // The instance id has to be read before the destroy, since afterwards there is no element left
    // to ask.
    const int32_t id = int32_t(Number("layer_instance_get_instance", {Real(holder)}));
    EXPECT_EQ(Quiet("layer_sprite_destroy", {Real(holder)}), "-1");
    CInstance* instance = CInstance::Find(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Marked());
    EXPECT_EQ(instance->m_LayerID, -1);
}

TEST_F(ElementFunctions, OnATemplateTargetCreatedElementsGoToTheTemplate)
{
    // The target room steers both creating and reading: the new element lands in the template of
    // room 1, and the getter finds it there only while that room is the target.
    EXPECT_EQ(Quiet("layer_set_target_room", {Real(1)}), "undefined");
    const int32_t id = Make("layer_sprite_create", {Str("Floor"), Real(1), Real(2), Real(3)});
    CLayerElementBase* element = CLayerManager::GetElementFromID(Template(1), id);
    ASSERT_NE(element, nullptr);
    // An element in a template is stored without its runtime data, unlike one that belongs to a
    // room being run.
    EXPECT_FALSE(element->m_bRuntimeDataInitialised);
    EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, id), nullptr);
    EXPECT_EQ(Quiet("layer_sprite_get_y", {Real(id)}), "2");
    // A target naming no room: the running room.
    EXPECT_EQ(Quiet("layer_set_target_room", {Real(42)}), "undefined");
    const int32_t here = Make("layer_sprite_create", {Str("Empty"), Real(1), Real(2), Real(3)});
    EXPECT_NE(CLayerManager::GetElementFromID(Run_Room, here), nullptr);
    // The same id gave 2 a moment ago. Lookups now go to the running room, which does not have it,
    // so the answer is the 0 of a missing element.
    EXPECT_EQ(Quiet("layer_sprite_get_y", {Real(id)}), "0");
}

TEST_F(ElementFunctions, IdsThatShareAHashNameNothing)
{
    // An id 2^31 away from an element's id has the same 31-bit hash in the id lookups.
    const double twin = double(m_sprite) - 2147483648.0;
    // For a sprite id of 100 the twin is -2147483548, whose low 31 bits are again 100. The lookup
    // must therefore compare the whole id after the hash matches; otherwise the first row would
    // give the sprite's x, 5, instead of 0.
    Expect({
        {"layer_sprite_get_x", {Real(twin)}, Gives("0")},
        {"layer_get_element_type",
         {Real(twin)},
         Gives("-1", "layer_get_element_type() - can't find specified element\n")},
        {"layer_exists", {Real(double(kTilesLayer) - 2147483648.0)}, Gives("0")},
    });
}

// ---------------------------------------------------------------------------------------------
// Tile elements

TEST_F(ElementFunctions, TileElementsExistByIdOrOnALayer)
{
    // With one argument the tile is looked up by id alone; with two, the first is the layer it
    // must be on. Any other kind of element, a wrong layer or an unknown layer gives 0, and three
    // arguments raise an error.
    Expect({
        {"layer_tile_exists", {Real(m_tile)}, Gives("1")},
        {"layer_tile_exists", {Real(m_sprite)}, Gives("0")},
        {"layer_tile_exists", {Str("Assets"), Real(m_tile)}, Gives("1")},
        {"layer_tile_exists", {Str("Empty"), Real(m_tile)}, Gives("0")},
        {"layer_tile_exists", {Str("nope"), Real(m_tile)}, Gives("0")},
        {"layer_tile_exists",
         {Real(1), Real(2), Real(3)},
         Raises("layer_tile_exists() - takes one or two parameters", "0")},
        // From the file: the region, white, opaque, visible.
        {"layer_tile_get_region", {Real(m_tile)}, Gives("[0,0,16,8]")},
        {"layer_tile_get_x", {Real(m_tile)}, Gives("40")},
        {"layer_tile_get_blend", {Real(m_tile)}, Gives("16777215")},
        {"layer_tile_get_visible", {Real(m_tile)}, Gives("1")},
        {"layer_tile_get_sprite", {Real(m_tile)}, Gives(std::to_string(kPlain))},
    });
}

TEST_F(ElementFunctions, ACreatedTileAndItsSettersAndGetters)
{
    // The arguments are layer, x, y, sprite and then the four numbers of the region, which come
    // back together as [3,4,5,6].
    const int32_t id = Make("layer_tile_create", {Str("Empty"), Real(1), Real(2), Real(kPlain), Real(3),
                                                  Real(4), Real(5), Real(6)});
    const Texts getters = {"sprite", "xscale", "yscale", "blend", "alpha", "x", "y", "region", "visible"};
    std::vector<std::string> fresh, missing, other;
    for (const std::string& field : getters)
    {
        const std::string row = "layer_tile_get_" + field;
        fresh.push_back(Quiet(row.c_str(), {Real(id)}));
        missing.push_back(Quiet(row.c_str(), {Real(99999)}));
        other.push_back(Quiet(row.c_str(), {Real(m_map)}));
    }
    EXPECT_EQ(fresh, (Texts{"2", "1", "1", "4294967295", "1", "1", "2", "[3,4,5,6]", "1"}));
    // Two answers need care in a caller: a missing tile's region is the number -1 and not an
    // array, and its visible is 0, where a missing background's is 1.
    EXPECT_EQ(missing, (Texts{"-1", "1", "1", "0", "0", "0", "0", "-1", "0"}));
    EXPECT_EQ(other, missing);

    // The rows build on one another, since the getters read what the setters above them stored.
    // The last two show that a refused change leaves the tilemap's tileset as it was.
    Expect({
        {"layer_tile_change", {Real(id), Real(7)}, Gives("-1")},
        {"layer_tile_xscale", {Real(id), Real(2)}, Gives("-1")},
        {"layer_tile_yscale", {Real(id), Real(3)}, Gives("-1")},
        {"layer_tile_alpha", {Real(id), Real(0.25)}, Gives("-1")},
        {"layer_tile_x", {Real(id), Real(-4)}, Gives("-1")},
        {"layer_tile_y", {Real(id), Real(-5)}, Gives("-1")},
        {"layer_tile_region", {Real(id), Real(7), Real(8), Real(9), Real(10)}, Gives("-1")},
        {"layer_tile_get_sprite", {Real(id)}, Gives("7")},
        {"layer_tile_get_xscale", {Real(id)}, Gives("2")},
        {"layer_tile_get_yscale", {Real(id)}, Gives("3")},
        {"layer_tile_get_alpha", {Real(id)}, Gives("0.25")},
        {"layer_tile_get_x", {Real(id)}, Gives("-4")},
        {"layer_tile_get_y", {Real(id)}, Gives("-5")},
        {"layer_tile_get_region", {Real(id)}, Gives("[7,8,9,10]")},
        // A tilemap is not a tile.
        {"layer_tile_change", {Real(m_map), Real(3)}, Gives("-1")},
        {"tilemap_get_tileset", {Real(m_map)}, Gives(std::to_string(kGround))},
    });
}

TEST_F(ElementFunctions, TileBlendKeepsTheLow32BitsAndVisibleIsNonZero)
{
    // One tile serves all the rows below, so each row must overwrite both the blend and the
    // visible flag left by the row before.
    const int32_t id = Make("layer_tile_create", {Str("Empty"), Real(0), Real(0), Real(kPlain), Real(0),
                                                  Real(0), Real(1), Real(1)});
    struct Row
    {
        // Passed to both setters, which convert it differently. Blend cuts the fraction and keeps
        // 32 bits, so 2^32 + 512 becomes 512 and -1 becomes 4294967295. Visible looks at the
        // number before any cutting, so 0.5 is visible although its blend is 0. NaN counts as 0
        // for both, though in C++ NaN != 0 is true.
        double given;
        const char* blend;
        const char* visible;
    } rows[] = {
        {16777215, "16777215", "1"},
        {-1, "4294967295", "1"},
        {4294967296.0 + 512, "512", "1"},
        {7.9, "7", "1"},
        {0.5, "0", "1"},
        {0, "0", "0"},
        {std::nan(""), "0", "0"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Quiet("layer_tile_blend", {Real(id), Real(row.given)}), "-1");
        EXPECT_EQ(Quiet("layer_tile_visible", {Real(id), Real(row.given)}), "-1");
        EXPECT_EQ(Quiet("layer_tile_get_blend", {Real(id)}), row.blend) << row.given;
        EXPECT_EQ(Quiet("layer_tile_get_visible", {Real(id)}), row.visible) << row.given;
    }
}

// ---------------------------------------------------------------------------------------------
// Sequence elements whose sequence does not exist: the element still gets a sequence instance,
// which never plays.

TEST_F(ElementFunctions, SequenceRowsAnswerAsForAMissingSequence)
{
    // The order of the rows matters: x is 12 from the file and reads 50 only after the setter, and
    // paused is read between pause and play. A head position of -5 is held at 0, and a direction
    // keeps only its sign, so -0.1 reads as -1. Unlike the sprite setters, the x and y setters
    // report a wrong or missing element with a message.
    Expect({
        {"layer_sequence_create",
         {Str("Empty"), Real(0), Real(0), Real(4)},
         Raises("layer_sequence_create() - couldn't find specified sequence\n")},
        {"layer_sequence_exists", {Str("Assets"), Real(m_sequence)}, Gives("1")},
        {"layer_sequence_exists", {Str("Assets"), Real(m_sprite)}, Gives("0")},
        {"layer_sequence_exists", {Str("nope"), Real(m_sequence)}, Gives("0")},
        {"layer_sequence_get_x", {Real(m_sequence)}, Gives("12")},
        {"layer_sequence_x", {Real(m_sequence), Real(50)}, Gives("-1")},
        {"layer_sequence_y", {Real(m_sequence), Real(-7.5)}, Gives("-1")},
        {"layer_sequence_get_x", {Real(m_sequence)}, Gives("50")},
        {"layer_sequence_get_y", {Real(m_sequence)}, Gives("-7.5")},
        {"layer_sequence_get_x", {Real(m_sprite)}, Gives("-1")},
        {"layer_sequence_x",
         {Real(m_sprite), Real(1)},
         Gives("-1", "layer_sequence_x() - invalid sequence element specified")},
        {"layer_sequence_y",
         {Real(99999), Real(1)},
         Gives("-1", "layer_sequence_y() - invalid sequence element specified")},
        // The instance keeps what the rows give it; its sequence's length is unknown.
        {"layer_sequence_headpos", {Real(m_sequence), Real(-5)}, Gives("-1")},
        {"layer_sequence_get_headpos", {Real(m_sequence)}, Gives("0")},
        {"layer_sequence_headdir", {Real(m_sequence), Real(-0.1)}, Gives("-1")},
        {"layer_sequence_get_headdir", {Real(m_sequence)}, Gives("-1")},
        {"layer_sequence_pause", {Real(m_sequence)}, Gives("-1")},
        {"layer_sequence_is_paused", {Real(m_sequence)}, Gives("1")},
        {"layer_sequence_play", {Real(m_sequence)}, Gives("-1")},
        {"layer_sequence_speedscale", {Real(m_sequence), Real(2)}, Gives("-1")},
        {"layer_sequence_get_speedscale", {Real(m_sequence)}, Gives("2")},
        {"layer_sequence_get_headdir", {Real(99999)}, Gives("1")},
        {"layer_sequence_get_sequence", {Real(m_sequence)}, Gives("-1")},
        {"layer_sequence_get_instance", {Real(99999)}, Gives("-1")},
        {"layer_sequence_is_paused", {Real(99999)}, Gives("-1")},
        {"layer_sequence_is_finished", {Real(m_sequence)}, Gives("0")},
        {"layer_sequence_is_finished", {Real(m_sprite)}, Gives("-1")},
        {"layer_sequence_get_speedscale", {Real(m_sprite)}, Gives("-1")},
        {"layer_sequence_get_length", {Real(m_sequence)}, Gives("-1")},
        // The room lists the element, so the sequence index counts as placed.
        {"sequence_instance_exists", {Real(4)}, Gives("true")},
        {"sequence_instance_exists", {Real(5)}, Gives("false")},
    });
    // Comes last because the rows above need the element. With it gone the room no longer lists
    // sequence index 4, so sequence_instance_exists turns from true to false.
    EXPECT_EQ(Quiet("layer_sequence_destroy", {Real(m_sequence)}), "-1");
    EXPECT_EQ(Quiet("layer_sequence_exists", {Str("Assets"), Real(m_sequence)}), "0");
    EXPECT_EQ(Quiet("sequence_instance_exists", {Real(4)}), "false");
}
