// Whole-game-state saves of a running packer-built game: a loaded save replays the steps after it
// exactly; layer ids and names come back and every element is found by its new id; damaged or
// foreign records are refused with one line and leave the world as it was; queueing and the file
// form.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Files/Buffer/BufferTable.h"
#include "Files/Code/Exception.h"
#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_LoadSave.h"
#include "SaveBytes.h"
#include "SaveWorld.h"

using namespace save_world;

namespace
{
// A new grow buffer (alignment `alignment`) holding the game saved now, or -1.
int32_t SaveNow(int alignment = 1)
{
    const int32_t index = CreateBuffer(1024, eBuffer_Format_Grow, alignment);
    EXPECT_TRUE(Command_SaveGame(index));
    return index;
}

int32_t CountLines(const std::string& text, const std::string& line)
{
    int32_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

class SaveGame : public SaveGameWorld
{
};
} // namespace

// Saved between frames 10 and 11 and run to frame 20, the world is the world that loading the
// save and running 10 frames gives; with the buffer aligned to 8 as well.
TEST_F(SaveGame, ALoadedSaveReplaysTheStepsAfterIt)
{
    ASSERT_EQ(Frames(10), 10);
    ASSERT_EQ(Current_Room, kMainRoom);
    const int32_t packed = SaveNow(1);
    const int32_t aligned = SaveNow(8);
    ASSERT_EQ(Frames(10), 10);
    const std::string expected = WorldText();
    ASSERT_NE(expected.find("dynamic 1"), std::string::npos) << expected;
    ASSERT_NE(expected.find("deactivated 1"), std::string::npos) << expected;

    for (int32_t buffer : {packed, aligned})
    {
        ASSERT_TRUE(Command_LoadGame(buffer));
        ASSERT_EQ(Frames(10), 10);
        EXPECT_EQ(WorldText(), expected);
    }

    // Layers keep their ids and names; every element, tiles included, is found by its new id.
    for (const auto& [id, name] :
         {std::pair<int32_t, const char*>{20, "Instances"}, {21, "Assets"}, {22, "Backdrop"}})
    {
        CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, id);
        ASSERT_NE(layer, nullptr) << id;
        EXPECT_STREQ(layer->m_pName, name);
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
            EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, e->m_id), e) << name << " kind " << e->m_type;
    }
    EXPECT_EQ(m_runner.debug.text.find("WARNING"), std::string::npos) << m_runner.debug.text;
}

namespace
{
// Queues `bytes` in a fixed buffer and applies the load at once; the buffer is freed after.
bool LoadBytes(const std::vector<uint8_t>& bytes)
{
    const int32_t index = CreateBuffer(int(bytes.size()), eBuffer_Format_Fixed, 1);
    if (index < 0) return false;
    if (!bytes.empty()) std::memcpy(GetIBuffer(index)->GetData(), bytes.data(), bytes.size());
    EXPECT_TRUE(Command_LoadGame(index));
    const bool applied = Check_LoadGameState();
    FreeIBuffer(index);
    return applied;
}

std::string LastLine(const std::string& text)
{
    const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end ? end - 1 : 0);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1));
}
} // namespace

// The record written from its layout loads: game values, globals, a camera, the room with its
// layer and elements (each found by its new id), the instance with its variables; a saved pointer
// comes back as a null pointer.
TEST_F(SaveGame, ARecordWrittenFromItsLayoutLoads)
{
    ASSERT_EQ(Frames(3), 3);
    SaveSettings settings;
    settings.bigValueKind = VALUE_PTR;
    ASSERT_TRUE(LoadBytes(SaveRecordBytes(settings))) << m_runner.debug.text;
    EXPECT_EQ(Score, 123);
    EXPECT_EQ(Lives, 3);
    EXPECT_EQ(Health, 50);
    // Captions written as empty texts come back as empty texts.
    ASSERT_NE(Score_Caption, nullptr);
    EXPECT_STREQ(Score_Caption->m_thing, "");
    EXPECT_EQ(ValueText(GlobalVar(0)), "10");
    EXPECT_EQ(Run_Room_List.m_Length, 1);
    ASSERT_EQ(Run_Room, Run_Room_List.Get(0));
    EXPECT_STREQ(Run_Room->m_pCaption, "Saved room");
    EXPECT_EQ(Run_Room->m_pCode, nullptr); // the one-character text "\x04" is no text
    EXPECT_EQ(Run_Room->m_tileCount, 1);
    ASSERT_NE(g_CM.GetCamera(0), nullptr);
    EXPECT_EQ(g_CM.GetCamera(0)->m_viewWidth, 320);

    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, 7);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->m_pName, "Saved");
    std::vector<int32_t> kinds;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
    {
        kinds.push_back(e->m_type);
        EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, e->m_id), e) << e->m_type;
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{LAYER_ELEMENT_BACKGROUND, LAYER_ELEMENT_TILEMAP,
                                           LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILE}));

    CInstance* instance = CInstance::Find(100050);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_x, 64);
    EXPECT_EQ(instance->m_Timer[0], 5);
    EXPECT_EQ(ValueText(InstanceVar(instance, kText)), "t");
    EXPECT_EQ(ValueText(InstanceVar(instance, kList)), "[ 0 ]");
    RValue* pointer = InstanceVar(instance, kBig);
    EXPECT_EQ(KIND_RValue(pointer), uint32_t(VALUE_PTR));
    EXPECT_EQ(pointer->ptr, nullptr);
    EXPECT_EQ(Frames(2), 2); // the loaded world runs
}

// Damaged and foreign records are refused with one line, the world as it was.
TEST_F(SaveGame, DamagedRecordsAreRefusedAndChangeNothing)
{
    ASSERT_EQ(Frames(5), 5);
    const struct
    {
        const char* what;
        void (*damage)(SaveSettings&);
        const char* line;
    } cases[] = {
        {"wrong tag", [](SaveSettings& s) { s.tag = 851; }, "not a saved game (tag 851)"},
        {"changed global count", [](SaveSettings& s) { s.globalCount = 3; }, "Save game format has changed"},
        {"pending room of no room", [](SaveSettings& s) { s.pendingRoom = 7; },
         "damaged save data (game) at byte 67"},
        {"camera id not its slot", [](SaveSettings& s) { s.cameraId = 1; }, "damaged save data (cameras)"},
        {"huge camera count", [](SaveSettings& s) { s.cameraSlots = 0x7FFFFFFF; },
         "damaged save data (cameras)"},
        {"negative room count", [](SaveSettings& s) { s.roomCount = -1; }, "damaged save data (rooms)"},
        {"absent current room", [](SaveSettings& s) { s.currentPresent = false; },
         "damaged save data (rooms)"},
        {"current room past the list", [](SaveSettings& s) { s.currentRoom = 1; },
         "damaged save data (rooms)"},
        {"huge tile count", [](SaveSettings& s) { s.tileCount = 0x10000000; }, "damaged save data (tiles)"},
        {"negative layer count", [](SaveSettings& s) { s.layerCount = -5; }, "damaged save data (layers)"},
        {"duplicate layer id", [](SaveSettings& s) { s.layerCount = 2; }, "damaged save data (layer)"},
        {"tile map w x h overflow", [](SaveSettings& s) { s.tilemapWidth = s.tilemapHeight = 0x10000; },
         "damaged save data (layer 7)"},
        {"negative tile map height", [](SaveSettings& s) { s.tilemapHeight = -2; },
         "damaged save data (layer 7)"},
        {"unknown object", [](SaveSettings& s) { s.instanceObject = 99; }, "damaged save data (instance)"},
        {"duplicate instance id", [](SaveSettings& s) { s.instanceCount = 2; },
         "damaged save data (instance)"},
        {"instance id above the last id", [](SaveSettings& s) { s.instanceId = 100101; },
         "damaged save data (instance)"},
        {"huge instance count", [](SaveSettings& s) { s.instanceCount = 0x01000000; },
         "damaged save data (active instances)"},
        {"huge variable count", [](SaveSettings& s) { s.variableCount = 0x40000000; },
         "damaged save data (instance 100050 variables)"},
        {"unknown kind word", [](SaveSettings& s) { s.firstValueKind = 99; },
         "damaged save data (instance 100050 variables)"},
        {"kind word with an unknown mark", [](SaveSettings& s) { s.firstValueKind = 0x20000000; },
         "damaged save data (instance 100050 variables)"},
        {"negative array length", [](SaveSettings& s) { s.arrayCount = -1; },
         "damaged save data (instance 100050 variables)"},
        {"huge array length", [](SaveSettings& s) { s.arrayCount = 0x7FFFFFFF; },
         "damaged save data (instance 100050 variables)"},
        {"deep nesting", [](SaveSettings& s) { s.arrayNesting = 300; },
         "damaged save data (instance 100050 variables)"},
        {"129 virtual keys", [](SaveSettings& s) { s.keySlots = 129; }, "damaged save data (virtual keys)"},
        {"virtual key tag", [](SaveSettings& s) { s.keyTag = 0; }, "damaged save data (virtual keys)"},
    };
    for (const auto& c : cases)
    {
        SaveSettings settings;
        c.damage(settings);
        const std::string before = WorldText();
        EXPECT_FALSE(LoadBytes(SaveRecordBytes(settings))) << c.what;
        const std::string line = LastLine(m_runner.debug.text);
        EXPECT_EQ(line.rfind(std::string("WARNING: Game load failed, ") + c.line, 0), 0u)
            << c.what << ": " << line;
        EXPECT_EQ(WorldText(), before) << c.what;
    }
    // The same record undamaged loads, also with a virtual key outside the key table (it presses
    // nothing).
    EXPECT_TRUE(LoadBytes(SaveRecordBytes({}))) << LastLine(m_runner.debug.text);
    SaveSettings farKey;
    farKey.key = 300;
    EXPECT_TRUE(LoadBytes(SaveRecordBytes(farKey))) << LastLine(m_runner.debug.text);
}

// Every proper prefix of a small valid record is refused and changes nothing.
TEST_F(SaveGame, EveryProperPrefixIsRefused)
{
    ASSERT_EQ(Frames(5), 5);
    const std::vector<uint8_t> record = SaveRecordBytes({});
    const std::string before = WorldText();
    int32_t refused = 0;
    for (size_t length = 1; length < record.size(); ++length)
    {
        const bool applied = LoadBytes(std::vector<uint8_t>(record.begin(), record.begin() + long(length)));
        EXPECT_FALSE(applied) << length;
        refused += applied ? 0 : 1;
        if (applied) break;
    }
    EXPECT_EQ(refused, int32_t(record.size()) - 1);
    EXPECT_EQ(CountLines(m_runner.debug.text, "WARNING: Game load failed, damaged save data ("), refused);
    EXPECT_EQ(WorldText(), before);
}

namespace
{
std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

// Queueing: a later buffer load replaces an earlier one of the same step; a load reads from the
// buffer's start whatever its position; a pending file load refuses later loads until applied;
// names and indices that give no record are refused with their lines.
TEST_F(SaveGame, Queueing)
{
    ASSERT_EQ(Frames(3), 3);
    const int32_t atThree = SaveNow();
    ASSERT_EQ(Frames(3), 3);
    const int32_t atSix = SaveNow();
    ASSERT_EQ(Score, 6);
    EXPECT_GT(GetIBuffer(atSix)->GetPosition(), 0);
    EXPECT_TRUE(Command_LoadGame(atThree));
    EXPECT_TRUE(Command_LoadGame(atSix));
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Score, 7) << "the later buffer is applied, then the step runs";

    const int32_t buffers = CountBuffers();
    ASSERT_TRUE(Command_SaveGame("slot.sav"));
    EXPECT_EQ(CountBuffers(), buffers) << "the file form frees its buffer";
    ASSERT_EQ(Frames(2), 2);
    EXPECT_TRUE(Command_LoadGame("slot.sav"));
    EXPECT_FALSE(Command_LoadGame("slot.sav"));
    EXPECT_FALSE(Command_LoadGame(atThree));
    EXPECT_EQ(
        CountLines(m_runner.debug.text, "WARNING: Load game being ignored due to load game already queued\n"),
        2);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Score, 8) << "the file saved at 7, then one step";
    EXPECT_EQ(CountBuffers(), buffers) << "the file load's buffer is freed";
    EXPECT_TRUE(Command_LoadGame(atThree)) << "nothing pending any more";
    LoadSave_ClearQueue();

    const struct
    {
        bool (*load)();
        const char* line;
    } refused[] = {
        {[] { return Command_LoadGame(static_cast<const char*>(nullptr)); },
         "WARNING: Game load failed, null filename passed\n"},
        {[] { return Command_LoadGame("nowhere.sav"); }, "WARNING: Game load failed,  not found\n"},
        {[] { return Command_LoadGame(int32_t(77)); }, "WARNING: No buffer available for 77\n"},
    };
    for (const auto& r : refused)
    {
        EXPECT_FALSE(r.load()) << r.line;
        EXPECT_EQ(LastLine(m_runner.debug.text) + "\n", r.line);
    }

    // A queued buffer deleted before the step start gives nothing to load.
    const int32_t doomed = SaveNow();
    EXPECT_TRUE(Command_LoadGame(doomed));
    FreeIBuffer(doomed);
    const std::string before = WorldText();
    EXPECT_FALSE(Check_LoadGameState());
    EXPECT_EQ(LastLine(m_runner.debug.text), "WARNING: No buffer available for " + std::to_string(doomed));
    EXPECT_EQ(WorldText(), before);
}

// The file form: the save area is read before the bundle (also for the pending room code that
// loads a game); a save replaces the file whole (a
// second name for the old file keeps the old bytes) and leaves no temporary behind; a save that
// cannot be written reports false; a room using physics cannot be saved, and the save's buffer is
// freed all the same.
TEST_F(SaveGame, TheFileForm)
{
    ASSERT_EQ(Frames(4), 4);
    ASSERT_TRUE(Command_SaveGame("game.sav"));
    const std::string saved = FileText(m_runner.save / "game.sav");
    ASSERT_GT(saved.size(), 100u);

    // Only in the bundle: loaded from there. In both: the save area's.
    m_runner.bundle.WriteFile("bundled.sav", saved);
    ASSERT_EQ(Frames(2), 2);
    EXPECT_TRUE(Command_LoadGame("bundled.sav"));
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Score, 5);
    SaveSettings other;
    const std::vector<uint8_t> record = SaveRecordBytes(other);
    m_runner.bundle.WriteFile("game.sav", std::string(record.begin(), record.end()));
    EXPECT_TRUE(Command_LoadGame("game.sav"));
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Score, 5) << "the save area's file, not the bundle's record (score 123)";

    // The pending room code for loading a game queues the named file; the next step applies it.
    Load_GameName = QXStrDup("bundled.sav");
    New_Room = ROOM_LOAD_GAME;
    ASSERT_EQ(Frames(2), 2);
    EXPECT_EQ(Score, 5) << "saved at 4, loaded at the step start after the request, then one step";
    EXPECT_EQ(New_Room, -1);

    namespace fs = std::filesystem;
    fs::create_hard_link(m_runner.save / "game.sav", m_runner.save / "old.sav");
    ASSERT_EQ(Frames(3), 3);
    ASSERT_TRUE(Command_SaveGame("game.sav"));
    EXPECT_EQ(FileText(m_runner.save / "old.sav"), saved);
    EXPECT_NE(FileText(m_runner.save / "game.sav"), saved);
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(m_runner.save.Path()))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game.sav", "old.sav"}));

    const int32_t buffers = CountBuffers();
    fs::create_directory(m_runner.save / "taken.sav");
    EXPECT_FALSE(Command_SaveGame("taken.sav"));
    EXPECT_FALSE(Command_SaveGame(static_cast<const char*>(nullptr)));
    Run_Room->m_hasPhysicsWorld = true;
    EXPECT_THROW(Command_SaveGame("physics.sav"), QXKSCException);
    Run_Room->m_hasPhysicsWorld = false;
    EXPECT_EQ(CountBuffers(), buffers);
    EXPECT_FALSE(fs::exists(m_runner.save / "physics.sav"));
}

namespace
{
// Every camera slot as text: the id, the matrices' bits, the numbers, the scripts ("method" for
// an object value) and the flags.
std::string CameraText()
{
    std::ostringstream out;
    out << "slots " << g_CM.Capacity() << "\n";
    for (int32_t slot = 0; slot < g_CM.Capacity(); ++slot)
    {
        const CCamera* c = g_CM.Slot(slot);
        if (!c) continue;
        out << "camera " << c->GetID() << std::hex;
        for (const qxMatrix* m : {&c->m_projMat, &c->m_viewMat, &c->m_viewProjMat, &c->m_invProjMat,
                                  &c->m_invViewMat, &c->m_invViewProjMat})
            for (float element : m->m)
            {
                uint32_t bits = 0;
                std::memcpy(&bits, &element, 4);
                out << " " << bits;
            }
        out << std::dec << " area " << c->m_viewX << "," << c->m_viewY << " " << c->m_viewWidth << "x"
            << c->m_viewHeight << " angle " << c->m_viewAngle << " speed " << c->m_speedX << ","
            << c->m_speedY << " border " << c->m_borderX << "," << c->m_borderY << " target "
            << c->m_targetInstance;
        for (const RValue* script : {&c->m_beginScript, &c->m_endScript, &c->m_updateScript})
            out << " script "
                << (KIND_RValue(script) == VALUE_OBJECT ? std::string("method")
                                                        : std::to_string(script->val));
        out << " flat " << c->Is2D() << " dirty " << c->IsViewDirty() << "\n";
    }
    return out.str();
}

RValue Number(double value)
{
    RValue number{};
    number.kind = VALUE_REAL;
    number.val = value;
    return number;
}
} // namespace

// Cameras come back whole: their ids and slot count, matrices bit for bit, numbers, script indices
// and flags; a method stored as a script comes back as -1.
TEST_F(SaveGame, CamerasComeBackWhole)
{
    ASSERT_EQ(Frames(5), 5);
    CCamera* matrix = g_CM.CreateCamera();
    qxMatrix view;
    qxMatrix::LookAtLH(view, {3.25f, -7.5f, -100}, {1, 2, 0}, {0.1f, 0.9f, 0.2f});
    matrix->SetViewMat(view);
    CCamera* scripted = g_CM.CreateCamera();
    scripted->SetUpdateScript(Number(3));
    scripted->SetBeginScript(Number(1));
    scripted->m_viewX = 12.125f;
    scripted->SetViewDirty();
    const int32_t gone = g_CM.CreateCamera()->GetID();
    CCamera* method = g_CM.CreateCamera();
    RValue methodValue{};
    methodValue.kind = VALUE_OBJECT;
    methodValue.pObj = new CScriptRef(0, VALUE_UNSET);
    method->SetUpdateScript(methodValue);
    g_CM.DestroyCamera(gone);
    const std::string before = CameraText();
    ASSERT_NE(before.find("script method"), std::string::npos);
    const int32_t saved = SaveNow();

    // Meanwhile the cameras change and the slots grow.
    g_CM.DestroyCamera(matrix->GetID());
    g_CM.AddCameraToList(new CCamera(), 100);
    EXPECT_TRUE(Command_LoadGame(saved));
    ASSERT_TRUE(Check_LoadGameState()) << LastLine(m_runner.debug.text);
    std::string expected = before;
    expected.replace(expected.find("script method"), 13, "script " + std::to_string(-1.0));
    EXPECT_EQ(CameraText(), expected);
    EXPECT_EQ(g_CM.GetCamera(gone), nullptr);
    // The running room's view finds its camera again.
    EXPECT_NE(g_CM.GetCamera(Run_Room->m_pViews[0]->cameraID), nullptr);
    ASSERT_EQ(Frames(2), 2);
}
