// The instance and room records of saved games: both match committed hex fixtures written from
// the record layout, and the records' edge cases, as rows of one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/SaveRecord.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Instance_Serialise.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Room/Room_Serialise.h"
#include "Files/Variable/Variable_Cells.h"
#include "support/CaptureConsole.h"
#include "support/TextForm.h"

namespace
{
// The bytes of a hex fixture: hexadecimal byte pairs, "#" starting a comment.
std::vector<uint8_t> Fixture(const char* name)
{
    // The path starts from the source directory macro, so the working directory doesn't matter. A
    // file that won't open fails the expectation but doesn't stop the test: the read loop ends at
    // once and the empty result then fails the comparison as well.
    std::ifstream file(std::filesystem::path(QX_SOURCE_DIR) / "tests/Files/Run/SaveGame" / name);
    EXPECT_TRUE(file) << name;
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(file, line))
    {
        // Without a "#", find gives npos and substr keeps the whole line. A line holding just a
        // comment leaves an empty stream and adds no bytes.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        // Words are parsed in base 16, so "0A" gives 10. std::stoul throws on a word that isn't a
        // number, and the cast keeps just the low eight bits, so a fixture must separate its pairs
        // with white space.
        while (words >> word)
            bytes.push_back(uint8_t(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

// Lays bytes out sixteen to a line, so that when two records differ the failure shows which rows
// changed instead of two long vectors.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Room for two digits, one separator and the terminating null.
    char pair[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The separator depends on the count so far: byte 14 gives 15 % 16, not zero, so a space
        // follows; byte 15 gives 16 % 16 == 0 and ends the line.
        std::snprintf(pair, sizeof pair, "%02X%c", bytes[i], (i + 1) % 16 ? ' ' : '\n');
        out += pair;
    }
    return out;
}

// What a write produced, packed.
template <typename Write> std::vector<uint8_t> Written(Write write)
{
    // Starts at size zero in the grow format, so callers needn't know how long their record will
    // be.
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    SaveWriter out(&buffer);
    write(out);
    EXPECT_TRUE(out.Ok());
    // Copies up to the write position, not the buffer's size, because a growing buffer may hold
    // more room than was written. The copy is made while the buffer is still alive.
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetPosition());
}

// Copies four bytes instead of casting the pointer, so the offset needs no alignment. There is no
// range check: callers must make sure that at + 4 lies within the vector.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

std::string ValueText(const RValue* value)
{
    return KIND_RValue(value) == VALUE_UNSET ? "<unset>" : TextOf(value);
}

// Turns a script value into an index: a real 3.0 gives 3, and a value of another kind gives -1,
// which no expected index here equals.
int32_t ScriptIndexOf(const RValue& script)
{
    return KIND_RValue(&script) == VALUE_REAL ? int32_t(script.val) : -1;
}

// Fixture for writing records and reading them back. Test instances hang in m_holder, away from
// the running room, so a record of m_room holds none of them. ReadRoom and ReadInstance run the
// reader twice over the same bytes, first to check and then to apply, and what they return stays
// valid until TearDown.
class SaveRecord : public RoomWorld
{
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        // The writer puts out this many variable values per instance. It must agree with the two
        // cells that Detailed fills, and a row that changes it has to set it back to 2.
        g_nInstanceVariables = 2;
        PackRoom room;
        room.name = "rm_plain";
        ASSERT_TRUE(Load({Obj("obj_a"), Obj("obj_b")}, {room}));
        m_room = Start(0);
        // Console output is diverted into m_debug so that a row can compare warnings. The old
        // pointer is kept because m_debug dies with the fixture.
        m_saved = dbg_csol;
        dbg_csol = &m_debug;
    }
    void TearDown() override
    {
        dbg_csol = m_saved;
        // The rooms are dropped here by hand. Left to the member destructors they would go after
        // RoomWorld::TearDown, when the world they were made in has already been taken down.
        m_read.clear();
        m_holder.reset();
        g_nInstanceVariables = 0;
        RoomWorld::TearDown();
    }

    // A new instance of object 0, held by a room that is not running (so the running room keeps
    // no instances of the tests).
    CInstance* Held(int32_t id) { return Hold(CInstance::Alloc(0, 0, id, 0, false)); }
    // Registers the instance and appends it to the holder's deactivated list. ReadInstance
    // finishes with it too, so instances read from a record are kept the same way as those made by
    // Held.
    CInstance* Hold(CInstance* instance)
    {
        AddGlobalObject(instance);
        RoomInstanceList& list = m_holder->m_Deactive;
        // The old tail must be read before m_pLast is replaced below. In an empty list it is null,
        // and the conditional then sets m_pFirst instead of a neighbour's m_pNext.
        instance->m_pPrev = list.m_pLast;
        instance->m_pNext = nullptr;
        (list.m_pLast ? list.m_pLast->m_pNext : list.m_pFirst) = instance;
        list.m_pLast = instance;
        ++list.m_Count;
        return instance;
    }

    // An instance of object 0 with every saved field set.
    CInstance* Detailed()
    {
        CInstance* i = Held(100123);
        i->m_InstFlags =
            INSTANCE_CREATED | INSTANCE_VISIBLE | INSTANCE_PERSISTENT | INSTANCE_TIMELINE_RUNNING;
        i->m_SpriteIndex = -1;
        // Fractions such as 2.5, 0.5 and 0.25 are exact in binary, so they can be compared for
        // equality after a round trip.
        i->m_ImageIndex = 2.5f;
        i->m_ImageSpeed = 0.5f;
        i->m_ImageScaleX = 2;
        i->m_ImageScaleY = -1;
        i->m_ImageAngle = 90;
        i->m_ImageAlpha = 0.25f;
        i->m_ImageBlend = 0xFF0000;
        i->m_MaskIndex = -1;
        i->m_depth = -10;
        i->m_x = 100;
        i->m_y = 50;
        i->m_xstart = 1;
        i->m_ystart = 2;
        i->m_xprevious = 99;
        i->m_yprevious = 49;
        // These fields are assigned directly, so nothing derives one from another. They are kept
        // consistent by hand: speed 3 in direction 180 is hspeed -3 and vspeed 0.
        i->m_direction = 180;
        i->m_speed = 3;
        i->m_friction = 0.125f;
        i->m_gravitydir = 270;
        i->m_gravity = 0.5f;
        i->m_hspeed = -3;
        i->m_vspeed = 0;
        i->m_bbox = {90, 40, 110, 60};
        for (int32_t& alarm : i->m_Timer)
            alarm = -1;
        // Two slots differ from the -1 of the rest, and from each other, so alarms written in the
        // wrong order change the bytes.
        i->m_Timer[0] = 5;
        i->m_Timer[11] = 7;
        // Gives the instance its path and timeline record, thirteen values in all. An instance
        // that has none writes a single 0 in that place.
        CInstancePathAndTimeline* r = i->PathAndTimeline();
        *r = CInstancePathAndTimeline{0, 0.5f, 0.25f, 2, 1, 45, 1, 10, 20, 3, 4, 5, 1};
        i->m_LayerID = 7;
        RValue* first = Variable_MakeCell(i, kScriptVariableIdBase);
        first->kind = VALUE_REAL;
        first->val = 1.5;
        QXCreateString(Variable_MakeCell(i, kScriptVariableIdBase + 1), "ab");
        return i;
    }

    // The running room with the settings, slots, tile and layer of the room fixture.
    void DetailRoom()
    {
        CRoom* room = m_room;
        // The room's old caption is freed before the pointer is replaced, and the new one is a
        // duplicate, not the literal itself. The creation code below is freed the same way and
        // left null.
        QXStrFree(room->m_pCaption);
        room->m_pCaption = QXStrDup("Hall");
        room->m_width = 320;
        room->m_height = 240;
        room->m_speed = 60;
        room->m_persistent = true;
        room->m_colour = 0x112233;
        room->m_showColour = false;
        QXStrFree(room->m_pCode);
        room->m_pCode = nullptr;
        *room->m_pBackgrounds[0] = CBackVT{true, false, 2, 4, 8, true, false, 1, 0, 1, 2, 0x00FF00, 0.5f};
        room->m_enableViews = true;
        CViewVT& view = *room->m_pViews[0];
        // Resets the view first, so that fields not named below have default values and the bytes
        // don't depend on what the room was loaded with.
        view = CViewVT{};
        view.visible = true;
        // The fractions test the conversion to whole numbers, which drops the part after the
        // point: 10.7 comes back as 10 and -3.5 as -3, not -4.
        view.xview = 10.7f;
        view.yview = -3.5f;
        view.wview = 320;
        view.hview = 240;
        view.cameraID = 3;
        room->ClearTiles();
        // The tile array is raw memory, so the tile is built in it with placement new. ClearTiles
        // has to come first, before the pointer to the previous array is overwritten.
        room->m_pTiles = static_cast<RTile*>(MemoryManager::Alloc(sizeof(RTile), __FILE__, __LINE__));
        new (room->m_pTiles) RTile{16, 32, 1, 0, 16, 16, 16, 100, 10000005, 1, 1, 0xFFFFFF, 1, true};
        room->m_tileCount = room->m_tileCapacity = 1;

        CLayer* layer = CLayerManager::GetNewLayer();
        layer->m_id = 42;
        layer->m_pName = QXStrDup("Things");
        layer->m_depth = 10;
        layer->m_xoffset = 1;
        layer->m_yoffset = 2;
        layer->m_hspeed = 0.5f;
        RValue script{};
        script.kind = VALUE_REAL;
        script.val = 3;
        layer->SetEndScript(script);
        CLayerManager::InsertLayerIntoActiveList(room, layer);
        CLayerTileElement* tile = CLayerManager::GetNewTileElement();
        tile->m_index = 1;
        tile->m_x = 64;
        tile->m_w = tile->m_h = 16;
        CLayerManager::AddNewElement(room, layer, tile, false);
        CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
        sprite->m_spriteIndex = 2;
        sprite->m_imageBlend = -1;
        sprite->m_x = 30;
        sprite->m_y = 40;
        CLayerManager::AddNewElement(room, layer, sprite, false);
        CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
        map->m_backgroundIndex = 4;
        map->m_pName = "Ground";
        map->m_y = 8;
        map->m_mapWidth = 3;
        map->m_mapHeight = 2;
        // Six cells of four bytes, matching the 3 by 2 size set above. Filling them with 1 to 6
        // makes a change of cell order visible.
        map->m_pTiles = static_cast<uint32_t*>(MemoryManager::Alloc(6 * 4, __FILE__, __LINE__));
        for (uint32_t c = 0; c < 6; ++c)
            map->m_pTiles[c] = c + 1;
        CLayerManager::AddNewElement(room, layer, map, false);
        CLayerBackgroundElement* background = CLayerManager::GetNewBackgroundElement();
        background->m_pBackground = new CBackVT2();
        background->m_pBackground->index = 5;
        background->m_pBackground->htiled = true;
        background->m_pBackground->imageSpeed = 1;
        CLayerManager::AddNewElement(room, layer, background, false);
    }

    // Reads a room record: the checking pass must pass, then a new room (owned by the test) is
    // filled.
    CRoom* ReadRoom(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> copy = bytes;
        IBuffer view(copy.data(), int(copy.size()), eBuffer_Format_Fixed, 1, false);
        // The checking pass gets no room to fill, which is why null is passed with it. Its fault
        // text explains a failed expectation.
        SaveReader check(&view, false);
        // The largest possible last id, so that test ids such as 100123 lie below it.
        check.SetLastInstanceId(INT32_MAX);
        EXPECT_TRUE(Room_DeSerialise(check, nullptr, false)) << check.Fault();
        // Both passes read the same bytes. Without the rewind the applying pass would start where
        // the check stopped, at the end of the record.
        view.Seek(eBuffer_Start, 0);
        SaveReader apply(&view, true);
        apply.SetLastInstanceId(INT32_MAX);
        m_read.push_back(std::make_unique<CRoom>());
        Room_DeSerialise(apply, m_read.back().get(), false);
        return m_read.back().get();
    }

    // Reads an instance record into a new instance of the running room's kind (not placed).
    CInstance* ReadInstance(std::vector<uint8_t> bytes, bool currentRoom = false)
    {
        IBuffer view(bytes.data(), int(bytes.size()), eBuffer_Format_Fixed, 1, false);
        SaveReader check(&view, false);
        check.SetLastInstanceId(INT32_MAX);
        CInstance* made = nullptr;
        EXPECT_TRUE(Instance_DeSerialise(check, currentRoom, made)) << check.Fault();
        view.Seek(eBuffer_Start, 0);
        SaveReader apply(&view, true);
        apply.SetLastInstanceId(INT32_MAX);
        // The result isn't tested, since the checking pass has already reported a fault. The new
        // instance comes back through made, which Hold then links.
        Instance_DeSerialise(apply, currentRoom, made);
        return Hold(made);
    }

    CRoom* m_room = nullptr;
    std::unique_ptr<CRoom> m_holder = std::make_unique<CRoom>();
    std::vector<std::unique_ptr<CRoom>> m_read;
    CaptureConsole m_debug;
    tagIConsole* m_saved = nullptr;
};
} // namespace

TEST_F(SaveRecord, RecordsMatchTheFixtures)
{
    CInstance* instance = Detailed();
    const std::vector<uint8_t> record = Written([&](SaveWriter& out) { Instance_Serialise(instance, out); });
    EXPECT_EQ(Hex(record), Hex(Fixture("instance_record.hex")));

    DetailRoom();
    const std::vector<uint8_t> room = Written([&](SaveWriter& out) { Room_Serialise(m_room, out); });
    EXPECT_EQ(Hex(room), Hex(Fixture("room_record.hex")));

    // Read back, each writes the same bytes again.
    CInstance* read = ReadInstance(record);
    // Matching the fixture proves just the writer. Writing the copy again shows that the reader
    // put the values back where the writer looks for them.
    EXPECT_EQ(Written([&](SaveWriter& out) { Instance_Serialise(read, out); }), record);
    CRoom* copy = ReadRoom(room);
    EXPECT_EQ(Written([&](SaveWriter& out) { Room_Serialise(copy, out); }), room);
}

// The rows run in order in one world, so what a row leaves behind is there for the next: the layer
// added by DetailRoom is still in m_room when the last row runs.
TEST_F(SaveRecord, EdgeCases)
{
    auto write = [](CInstance* instance)
    { return Written([&](SaveWriter& out) { Instance_Serialise(instance, out); }); };
    const struct
    {
        const char* what;
        std::function<void()> run;
    } rows[] = {
        {"an instance without path or timeline writes 0 and nothing of the record",
         [&]
         {
             CInstance* plain = Held(100200);
             plain->m_LayerID = 9;
             const std::vector<uint8_t> record = write(plain);
             // Word 43, at byte 172, tells whether a path and timeline record follows. Here it is
             // 0, so word 44 is already the layer id.
             EXPECT_EQ(WordAt(record, 43 * 4), 0);
             EXPECT_EQ(WordAt(record, 44 * 4), 9) << "the layer id follows";
             EXPECT_EQ(ReadInstance(record)->m_pPathAndTimeline, nullptr);
         }},
        {"image index 2.5 and blend 0xFF0000 come back",
         [&]
         {
             CInstance* read = ReadInstance(write(Detailed()));
             EXPECT_EQ(read->m_ImageIndex, 2.5f);
             EXPECT_EQ(read->m_ImageBlend, 0xFF0000u);
         }},
        {"path positions read back inside [0, 1]",
         [&]
         {
             CInstance* detailed = Detailed();
             // Values outside the range are put straight into the record. After the round trip
             // each lies at the nearer end: 1.5 becomes 1 and -2 becomes 0.
             detailed->m_pPathAndTimeline->m_pathPosition = 1.5f;
             detailed->m_pPathAndTimeline->m_pathPositionPrevious = -2;
             CInstance* read = ReadInstance(write(detailed));
             EXPECT_EQ(read->m_pPathAndTimeline->m_pathPosition, 1);
             EXPECT_EQ(read->m_pPathAndTimeline->m_pathPositionPrevious, 0);
         }},
        {"placement and type flags are not the record's",
         [&]
         {
             CInstance* detailed = Detailed();
             detailed->m_InstFlags = INSTANCE_CREATED | INSTANCE_SOLID | INSTANCE_ON_LAYER |
                                     INSTANCE_IN_COLLISION_TREE | INSTANCE_TYPE_CHANGED |
                                     INSTANCE_IN_DEACTIVE_LIST;
             CInstance* read = ReadInstance(write(detailed));
             // The written instance was solid and not visible, yet the copy is visible and not
             // solid, so neither flag was taken from what was written. The layer id does survive,
             // although the on-layer flag does not.
             EXPECT_EQ(read->m_InstFlags, INSTANCE_CREATED | INSTANCE_VISIBLE);
             EXPECT_EQ(read->m_LayerID, 7);
         }},
        {"a deactivated instance stays off its type's lists; an active one of the current room joins",
         [&]
         {
             CInstance* detailed = Detailed();
             // Counted after Detailed has made its instance, so the differences below come from
             // the reads alone. Of the three reads, just the last is both active and in the
             // current room, and it adds one.
             const int32_t before = Object_GetType(0)->m_Instances.m_Count;
             detailed->m_InstFlags |= INSTANCE_DEACTIVATED;
             ReadInstance(write(detailed), true);
             EXPECT_EQ(Object_GetType(0)->m_Instances.m_Count, before);
             detailed->m_InstFlags &= ~INSTANCE_DEACTIVATED;
             ReadInstance(write(detailed), false);
             EXPECT_EQ(Object_GetType(0)->m_Instances.m_Count, before);
             ReadInstance(write(detailed), true);
             EXPECT_EQ(Object_GetType(0)->m_Instances.m_Count, before + 1);
         }},
        {"surplus variable records are read and dropped after the warning",
         [&]
         {
             g_nInstanceVariables = 3;
             CInstance* detailed = Detailed();
             QXCreateString(Variable_MakeCell(detailed, kScriptVariableIdBase + 2), "surplus");
             std::vector<uint8_t> two = write(detailed);
             g_nInstanceVariables = 2;
             const std::vector<uint8_t> one = write(detailed);
             g_nInstanceVariables = 3;
             two.insert(two.end(), one.begin(), one.end()); // a record of three values, then two
             g_nInstanceVariables = 2;
             IBuffer view(two.data(), int(two.size()), eBuffer_Format_Fixed, 1, false);
             SaveReader check(&view, false);
             check.SetLastInstanceId(INT32_MAX);
             CInstance* made = nullptr;
             EXPECT_TRUE(Instance_DeSerialise(check, false, made));
             EXPECT_FALSE(Instance_DeSerialise(check, false, made)) << "the same id twice";
             // The first record carries one more value than the second. The total less the second
             // record's length is therefore the first one's length, which is where the second
             // begins.
             const size_t second = two.size() - one.size();
             // 58 words are 43 fields, the word that announces the path record, its 13 values and
             // the layer id. The repeated id is thus reported 232 bytes into the second record,
             // before its variables.
             EXPECT_EQ(check.Fault(),
                       "damaged save data (instance) at byte " + std::to_string(second + 58 * 4))
                 << "the fault lies after the second record's fields";
             view.Seek(eBuffer_Start, 0);
             SaveReader apply(&view, true);
             apply.SetLastInstanceId(INT32_MAX);
             Instance_DeSerialise(apply, false, made);
             Hold(made);
             // Ending exactly at the second record shows that the surplus string was consumed, not
             // left for the next read.
             EXPECT_EQ(view.GetPosition(), int64_t(second));
             EXPECT_EQ(ValueText(Variable_MakeCell(made, kScriptVariableIdBase + 1)), "ab");
             // Asks for an existing cell. Variable_MakeCell would create the very cell whose
             // absence is tested.
             EXPECT_EQ(Variable_OwnCell(made, kScriptVariableIdBase + 2), nullptr);
             // The first record was read by both passes, yet the warning stands here once.
             EXPECT_EQ(m_debug.text, "WARNING! game_load variable mismatch - unpredictable results!\n");
             m_debug.text.clear();
         }},
        {"an empty room ends in four zero counts",
         [&]
         {
             CRoom empty;
             const std::vector<uint8_t> record =
                 Written([&](SaveWriter& out) { Room_Serialise(&empty, out); });
             // The sum is 2 + 24 + 2 + 416 + 4 + 544 + 16 = 1008 bytes: the eight groups of 13
             // words and eight of 17 are written even for an empty room. A wrong size ends this
             // row before the loop reads by offset.
             ASSERT_EQ(record.size(), 2u + 6 * 4 + 2 + 8 * 13 * 4 + 4 + 8 * 17 * 4 + 4 * 4);
             for (size_t word = record.size() - 16; word < record.size(); word += 4)
                 EXPECT_EQ(WordAt(record, word), 0);
             CRoom* read = ReadRoom(record);
             EXPECT_EQ(read->m_pCaption, nullptr) << "a null caption comes back as none";
             EXPECT_EQ(read->m_pCode, nullptr);
         }},
        {"room details come back: view at 10.7 as 10, sprite blend 0xFFFFFFFF, layer id and name",
         [&]
         {
             DetailRoom();
             CRoom* read = ReadRoom(Written([&](SaveWriter& out) { Room_Serialise(m_room, out); }));
             EXPECT_EQ(read->m_pViews[0]->xview, 10);
             EXPECT_EQ(read->m_pViews[0]->yview, -3);
             CLayer* layer = CLayerManager::GetLayerFromID(read, 42);
             ASSERT_NE(layer, nullptr);
             EXPECT_STREQ(layer->m_pName, "Things");
             EXPECT_EQ(ScriptIndexOf(layer->m_endScript), 3);
             // The original room still exists, so its element ids are gathered first; the copy's
             // elements must not reuse one of them.
             std::vector<int32_t> oldIds;
             for (CLayerElementBase* e = CLayerManager::GetLayerFromID(m_room, 42)->m_elements.m_pFirst; e;
                  e = e->m_pNext)
                 oldIds.push_back(e->m_id);
             for (CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
             {
                 EXPECT_EQ(std::count(oldIds.begin(), oldIds.end(), e->m_id), 0)
                     << "a new id for kind " << e->m_type;
                 EXPECT_EQ(CLayerManager::GetElementFromID(read, e->m_id), e) << e->m_type;
                 if (e->m_type == LAYER_ELEMENT_SPRITE)
                 {
                     EXPECT_EQ(uint32_t(static_cast<CLayerSpriteElement*>(e)->m_imageBlend), 0xFFFFFFFFu);
                 }
             }
         }},
        {"layers of one depth keep their order",
         [&]
         {
             // Both layers take depth 10, the depth of layer 42 that the previous row left in the
             // room, so insertion order alone tells them apart.
             for (int32_t id : {50, 51})
             {
                 CLayer* layer = CLayerManager::GetNewLayer();
                 layer->m_id = id;
                 layer->m_depth = 10;
                 CLayerManager::InsertLayerIntoActiveList(m_room, layer);
             }
             CRoom* read = ReadRoom(Written([&](SaveWriter& out) { Room_Serialise(m_room, out); }));
             EXPECT_EQ(Layers(read), Layers(m_room));
             EXPECT_EQ(CLayerManager::GetLayerFromID(read, 50)->m_pNext,
                       CLayerManager::GetLayerFromID(read, 51));
             EXPECT_EQ(CLayerManager::GetLayerFromID(read, 51)->m_pName, nullptr);
         }},
    };
    for (const auto& row : rows)
    {
        // Adds the row's description to its failures. A fatal assertion returns from that row's
        // lambda only, so the rows after it still run.
        SCOPED_TRACE(row.what);
        row.run();
    }
}
