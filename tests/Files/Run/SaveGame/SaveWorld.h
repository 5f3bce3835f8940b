/*
 * Packs a small two-room game into bytes, runs it in process and prints the resulting world as
 * text, so that two states can be compared as strings. Row numbers tie the parts together: the
 * packed events and room code name a row, and the body installed for that row runs when the event
 * fires. The bodies work on the runtime's globals and on instance variable cells, and WorldText
 * reads the same state back. The bodies must be installed before the game starts, because starting
 * it already runs create events. Tests derive from the fixture at the end, which keeps that order.
 */
#pragma once
// A packer-built game for saved-game tests, run in process by the runner harness, and the text
// form of its world that saves must reproduce.
//
// The game: room rm_side (persistent) holds the persistent keeper and a walker; the keeper's step
// event moves the game to rm_main at its second step, carrying the keeper. rm_main has views (so
// cameras), an instance layer, an asset layer and a background layer, a walker and a sleeper
// (which deactivates itself); its creation code adds background, tile map, sprite and tile
// elements through the layer manager. A walker follows a path, plays a looping timeline, counts
// with an alarm, moves to a layer of its own depth (a dynamic layer) and keeps a string, an array
// and an int64 in its instance variables; globals count alarms and moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VariableNames.h"
#include "Files/Graphics/Camera.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_Cells.h"
#include "Files/Variable/Variable_Global.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Timelines.h"
#include "support/LinePath.h"
#include "support/RunnerHarness.h"
#include "support/TextForm.h"
#include "support/TraceCodeTable.h"

namespace save_world
{
// Compiled-code rows.
enum Row : int32_t
{
    // A row is both the number packed into an event and the index into g_traceBodies. Both sides
    // use these names, so rows can be reordered freely, but a new row needs a body in
    // InstallBodies.
    kWalkerCreate,
    kWalkerStep,
    kWalkerAlarm,
    kKeeperCreate,
    kKeeperStep,
    kSleeperCreate,
    kMomentA,
    kMomentB,
    kMainRoomCode,
};
// Object numbers are positions in the list given to Pack_Objects, and the room numbers below are
// positions in the list given to Pack_Rooms. Reordering either list means changing these too.
constexpr int32_t kWalker = 0, kKeeper = 1, kSleeper = 2;
constexpr int32_t kSideRoom = 0, kMainRoom = 1;
// The counts must cover the slots declared below: text, list and big make three, alarms and
// moments make two. GameCode hands them to the runner, and WorldText prints as many values.
constexpr int32_t kInstanceVariables = 3, kGlobalVariables = 2;
// Instance variable slots and global variable slots.
constexpr int32_t kText = 0, kList = 1, kBig = 2;
constexpr int32_t kAlarms = 0, kMoments = 1;

// Goes through Variable_MakeCell, so a slot that was never assigned still yields a cell, one of
// kind unset.
inline RValue* InstanceVar(CInstance* self, int32_t slot)
{
    return Variable_MakeCell(self, kScriptVariableIdBase + slot);
}

// Global variables are cells of the g_pGlobal instance, which must exist by then; WorldText tests
// for that before it calls this.
inline RValue* GlobalVar(int32_t slot)
{
    return Variable_MakeCell(g_pGlobal, kScriptVariableIdBase + slot);
}

// A value's text form; "<unset>" for a cell never assigned.
inline std::string ValueText(const RValue* value)
{
    return KIND_RValue(value) == VALUE_UNSET ? "<unset>" : TextOf(value);
}

// Adds to a counter cell. A cell that doesn't hold a real, such as one never assigned, counts as
// 0, so the first call with 1 leaves 1 and the next leaves 2.
inline void AddToReal(RValue* cell, double amount)
{
    // The old number has to be read before the release, which gives up the cell's former content
    // so that kind and val can be overwritten.
    const double before = KIND_RValue(cell) == VALUE_REAL ? cell->val : 0;
    RELEASE_RValue(cell);
    cell->kind = VALUE_REAL;
    cell->val = before + amount;
}

inline PackEvent Ev(int32_t type, int32_t subtype, int32_t row)
{
    return PackEvent{type, subtype, row};
}

inline std::vector<uint8_t> GameFile()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Saves";
    // The side room comes first, so the game starts there and reaches the main room through the
    // keeper's step.
    header.roomOrder = {kSideRoom, kMainRoom};
    // The highest id placed in either room. It must be raised when an instance with a higher id is
    // placed, or ids handed out at run time could meet a placed one.
    header.lastInstanceId = 100011;
    Pack_Header(file, header);

    PackObject walker, keeper, sleeper;
    walker.name = "obj_walker";
    // The first number is the event type: 0 is create, 3 is step and 2 is alarm. The alarm's
    // subtype 0 is the timer slot that the walker sets in its create and alarm bodies.
    walker.events = {Ev(0, 0, kWalkerCreate), Ev(3, 0, kWalkerStep), Ev(2, 0, kWalkerAlarm)};
    keeper.name = "obj_keeper";
    keeper.persistent = true;
    keeper.events = {Ev(0, 0, kKeeperCreate), Ev(3, 0, kKeeperStep)};
    sleeper.name = "obj_sleeper";
    sleeper.events = {Ev(0, 0, kSleeperCreate)};
    Pack_Objects(file, {walker, keeper, sleeper});
    // The file's one timeline has index 0, the index the walker stores in its record. Its two
    // moments run different rows, so each leaves its own trace in the variables.
    Pack_Timelines(file, {PackTimeline{"tl_walk", {{1, true, kMomentA}, {3, true, kMomentB}}}});

    auto placed = [](int32_t object, int32_t id, int32_t x, int32_t y)
    {
        PackPlacedInstance p;
        p.object = object;
        p.id = id;
        p.x = x;
        p.y = y;
        return p;
    };
    // Builds an instance layer from a list of ids. They must be the ids of instances placed in the
    // same room, since the layer refers to them by id alone.
    auto instanceLayer = [](const char* name, int32_t id, int32_t depth, std::vector<int32_t> ids)
    {
        PackLayer layer;
        layer.name = name;
        layer.id = id;
        layer.type = kPackLayerInstances;
        layer.depth = depth;
        layer.instances = std::move(ids);
        return layer;
    };
    PackRoom side;
    side.name = "rm_side";
    // A persistent room keeps its state when the game leaves it, so after the move there are two
    // rooms to compare.
    side.persistent = true;
    side.instances = {placed(kKeeper, 100002, 5, 5), placed(kWalker, 100003, 40, 40)};
    side.layers = std::vector<PackLayer>{instanceLayer("Instances", 10, 0, {100002, 100003})};

    PackRoom main;
    main.name = "rm_main";
    main.caption = "The main room";
    main.creationCode = kMainRoomCode;
    main.enableViews = true;
    PackRoomView view;
    view.visible = true;
    view.x = 10;
    view.y = 20;
    main.views = {view};
    main.instances = {placed(kWalker, 100010, 100, 100), placed(kSleeper, 100011, 300, 50)};
    PackLayer assets;
    // The room's creation code looks up this layer and "Backdrop" by name, so a renamed layer must
    // be renamed there as well.
    assets.name = "Assets";
    assets.id = 21;
    assets.type = kPackLayerAssets;
    assets.depth = 50;
    PackLayer backdrop;
    backdrop.name = "Backdrop";
    backdrop.id = 22;
    backdrop.type = kPackLayerBackground;
    backdrop.depth = 100;
    main.layers =
        std::vector<PackLayer>{instanceLayer("Instances", 20, 0, {100010, 100011}), assets, backdrop};
    Pack_Rooms(file, {side, main});
    return file.Build();
}

// The bodies of the game's code rows.
inline void InstallBodies()
{
    g_traceBodies[kWalkerCreate] = [](CInstance* self, CInstance*)
    {
        QXCreateString(InstanceVar(self, kText), "w");
        RValue* list = InstanceVar(self, kList);
        Variable_MakeEmptyArray(self, list);
        Array_SetLength(list->pArray, 2);
        // Sets the number but not the kind, so it relies on the entries that Array_SetLength makes
        // being reals already.
        Array_GetEntry(list->pArray, 0)->val = 1.5;
        QXCreateString(Array_GetEntry(list->pArray, 1), "two");
        RValue* big = InstanceVar(self, kBig);
        // The cell is released before its kind changes. The value 1 << 40 is 1099511627776, whose
        // low 32 bits are all zero, so a save that kept just 32 bits would lose it.
        RELEASE_RValue(big);
        big->kind = VALUE_INT64;
        big->v64 = int64_t(1) << 40;
        self->SetTimer(0, 3);
        self->SetHspeed(1);
        // The path isn't in the packed file. The first walker created adds it, and the walker in
        // the other room finds one path and shares it as index 0.
        if (Path_Number() == 0) AddLinePath(0, 0, 100, 0);
        self->Assign_Path(0, 2, 1, 0, true, PATH_END_RESTART);
        // Path and timeline share one record, so the timeline fields are added to what Assign_Path
        // has set up. Whether the timeline runs and loops is kept in the instance's flags instead.
        CInstancePathAndTimeline* record = self->PathAndTimeline();
        record->m_timelineIndex = 0;
        record->m_timelineSpeed = 1;
        self->m_InstFlags |= INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP;
        // The walkers are placed on layers of depth 0, so the change to -5 takes them off those
        // layers.
        self->SetDepth(-5);
    };
    g_traceBodies[kWalkerStep] = [](CInstance* self, CInstance*)
    {
        RValue* text = InstanceVar(self, kText);
        // The text is copied into a std::string, because the cell it comes from is overwritten two
        // lines below. A cell without text counts as empty.
        std::string grown = RValue_Text(text) ? RValue_Text(text) : "";
        // The text changes with each step, so a missed or repeated step shows. It starts as "w",
        // has 40 characters after 39 steps, and the 40th step takes it back to "w".
        grown = grown.size() < 40 ? grown + "x" : "w";
        QXCreateString(text, grown.c_str());
        // Adds to v64 without a look at the kind, which holds because the create body made this
        // cell an int64.
        InstanceVar(self, kBig)->v64 += 1;
    };
    g_traceBodies[kWalkerAlarm] = [](CInstance* self, CInstance*)
    {
        // Sets the timer again, so the alarm keeps firing and the count goes on for as long as the
        // walker lives.
        self->SetTimer(0, 3);
        AddToReal(GlobalVar(kAlarms), 1);
    };
    g_traceBodies[kKeeperCreate] = [](CInstance* self, CInstance*)
    { QXCreateString(InstanceVar(self, kText), "keeper"); };
    g_traceBodies[kKeeperStep] = [](CInstance*, CInstance*)
    {
        ++Score;
        // Starting from zero, the score is 2 at the keeper's second step, and the game then moves
        // on. The keeper goes along and the score keeps rising, but the room test stops it from
        // asking for the move again.
        if (Current_Room == kSideRoom && Score == 2) New_Room = kMainRoom;
    };
    g_traceBodies[kSleeperCreate] = [](CInstance* self, CInstance*)
    {
        // Deactivating takes two steps here: the flag on the instance, and its entry in the list
        // g_InstanceActivateDeactive.
        self->SetDeactivated(true);
        g_InstanceActivateDeactive.AddUnique(self);
    };
    // Steps add 1 to the same variable and this moment adds 100, so the two can be told apart: 7
    // steps and 2 moments add 207.
    g_traceBodies[kMomentA] = [](CInstance* self, CInstance*) { InstanceVar(self, kBig)->v64 += 100; };
    g_traceBodies[kMomentB] = [](CInstance*, CInstance*) { AddToReal(GlobalVar(kMoments), 1); };
    g_traceBodies[kMainRoomCode] = [](CInstance*, CInstance*)
    {
        // The layers are looked up in Run_Room, so that must already be the main room when this
        // code runs.
        CLayer* assets = CLayerManager::GetLayerFromName(Run_Room, "Assets");
        CLayer* backdrop = CLayerManager::GetLayerFromName(Run_Room, "Backdrop");
        CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
        map->m_backgroundIndex = 4;
        map->m_mapWidth = 3;
        map->m_mapHeight = 2;
        map->m_x = 8;
        // Six cells of four bytes for the 3 by 2 map. WorldText reads width times height cells, so
        // size and allocation must change together.
        map->m_pTiles = static_cast<uint32_t*>(MemoryManager::Alloc(6 * 4, __FILE__, __LINE__, true));
        // The cells differ in their low bits and share one high bit, so both order and full width
        // are tested. WorldText prints them as 268435457 to 268435462.
        for (uint32_t i = 0; i < 6; ++i)
            map->m_pTiles[i] = 0x10000000u | (i + 1);
        CLayerManager::AddNewElement(Run_Room, assets, map, true);
        CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
        sprite->m_spriteIndex = 2;
        sprite->m_imageBlend = -1;
        sprite->m_x = 30;
        CLayerManager::AddNewElement(Run_Room, assets, sprite, true);
        CLayerTileElement* tile = CLayerManager::GetNewTileElement();
        tile->m_index = 1;
        tile->m_w = tile->m_h = 16;
        tile->m_x = 64;
        CLayerManager::AddNewElement(Run_Room, assets, tile, true);
        CLayerBackgroundElement* background = CLayerManager::GetNewBackgroundElement();
        background->m_pBackground = new CBackVT2();
        background->m_pBackground->index = 3;
        background->m_pBackground->imageSpeed = 0.5f;
        CLayerManager::AddNewElement(Run_Room, backdrop, background, true);
    };
}

// The text form of what a saved game holds and the steps after a load must reproduce: the game
// values, globals, cameras, and every run-time room with its settings, layers, elements (kinds
// in order, without element ids; instance elements by instance id), instances and variables.
inline std::string WorldText()
{
    // Numbers go out with the stream's default of six significant digits, so positions of 100 and
    // 100.0001 give the same text.
    std::ostringstream out;
    out << "room " << Current_Room << " pending " << New_Room << " score " << Score << " lives " << Lives
        << " health " << Health << " transition " << Transition_Kind << " cursor " << Cursor_Sprite << "/"
        << Cursor_Subimage << " draw " << Draw_Automatic << "\n";
    // A missing caption and a caption without text both print as an empty string, so the
    // comparison doesn't tell them apart.
    auto caption = [](const RefString* text)
    { return std::string(text && text->m_thing ? text->m_thing : ""); };
    out << "captions [" << caption(Score_Caption) << "] [" << caption(Lives_Caption) << "] ["
        << caption(Health_Caption) << "] " << Score_ShowCaption << Score_ShowCaptionSet << Lives_ShowCaption
        << Health_ShowCaption << "\n";
    for (int32_t i = 0; i < g_nGlobalVariables && g_pGlobal; ++i)
        out << "global " << i << " = " << ValueText(GlobalVar(i)) << "\n";
    out << "ids " << Room_Get_maxid() << " " << Room_Get_maxtileid() << "\n";
    for (int32_t id = 0; id < g_CM.Capacity(); ++id)
        if (const CCamera* c = g_CM.Slot(id))
        {
            out << "camera " << id << " " << c->m_viewX << "," << c->m_viewY << " " << c->m_viewWidth << "x"
                << c->m_viewHeight << " angle " << c->m_viewAngle << " border " << c->m_borderX << ","
                << c->m_borderY << " speed " << c->m_speedX << "," << c->m_speedY << " target "
                << c->m_targetInstance << "\n";
        }
    for (int32_t r = 0; r < Run_Room_List.m_Length; ++r)
    {
        CRoom* room = Run_Room_List.m_pItems[r];
        // The list can have gaps. The slot number printed below still counts them, so a room that
        // returns in another slot is noticed.
        if (!room) continue;
        out << "room slot " << r << (room == Run_Room ? " (running)" : "") << " ["
            << (room->m_pCaption ? room->m_pCaption : "") << "] " << room->m_width << "x" << room->m_height
            << " speed " << room->m_speed << " persistent " << room->m_persistent << " colour "
            << room->m_colour << " views " << room->m_enableViews << "\n";
        for (const CViewVT* v : room->m_pViews)
            out << " view " << v->visible << " " << v->xview << "," << v->yview << " " << v->wview << "x"
                << v->hview << " port " << v->xport << "," << v->yport << " camera " << v->cameraID << "\n";
        for (int32_t t = 0; t < room->m_tileCount; ++t)
            out << " tile " << room->m_pTiles[t].id << " at " << room->m_pTiles[t].x << ","
                << room->m_pTiles[t].y << "\n";
        for (const CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        {
            out << " layer " << layer->m_id << " [" << (layer->m_pName ? layer->m_pName : "") << "] depth "
                << layer->m_depth << " dynamic " << layer->m_dynamic << " visible " << layer->m_visible
                << " offset " << layer->m_xoffset << "," << layer->m_yoffset << "\n";
            // Elements by kind, in layer order within each kind (a save keeps no order across
            // kinds).
            std::vector<const CLayerElementBase*> elements;
            for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
                elements.push_back(e);
            // The sort must be stable: elements of one kind compare equal, and their order within
            // the layer is part of the text.
            std::stable_sort(elements.begin(), elements.end(),
                             [](const CLayerElementBase* a, const CLayerElementBase* b)
                             { return a->m_type < b->m_type; });
            std::vector<int32_t> instances;
            for (const CLayerElementBase* e : elements)
            {
                switch (e->m_type)
                {
                case LAYER_ELEMENT_INSTANCE:
                    // Instance ids are gathered and printed after the other elements in ascending
                    // order, so their order within the layer has no effect on the text.
                    instances.push_back(static_cast<const CLayerInstanceElement*>(e)->m_instanceID);
                    break;
                case LAYER_ELEMENT_BACKGROUND:
                {
                    const CBackVT2* b = static_cast<const CLayerBackgroundElement*>(e)->m_pBackground;
                    out << "  background " << b->index << " image " << b->imageIndex << " speed "
                        << b->imageSpeed << "\n";
                    break;
                }
                case LAYER_ELEMENT_TILEMAP:
                {
                    const auto* m = static_cast<const CLayerTilemapElement*>(e);
                    out << "  tilemap " << m->m_backgroundIndex << " " << m->m_mapWidth << "x"
                        << m->m_mapHeight << " at " << m->m_x << "," << m->m_y << " cells";
                    for (int32_t c = 0; c < m->m_mapWidth * m->m_mapHeight; ++c)
                        out << " " << m->m_pTiles[c];
                    out << " mask " << m->m_tiledataMask << "\n";
                    break;
                }
                case LAYER_ELEMENT_SPRITE:
                {
                    const auto* s = static_cast<const CLayerSpriteElement*>(e);
                    out << "  sprite " << s->m_spriteIndex << " at " << s->m_x << "," << s->m_y << " blend "
                        << s->m_imageBlend << "\n";
                    break;
                }
                case LAYER_ELEMENT_TILE:
                {
                    const auto* t = static_cast<const CLayerTileElement*>(e);
                    out << "  tile " << t->m_index << " at " << t->m_x << "," << t->m_y << " " << t->m_w
                        << "x" << t->m_h << "\n";
                    break;
                }
                // An element of another kind is printed by its kind alone; a difference in its
                // fields doesn't show until it gets a case of its own.
                default:
                    out << "  element kind " << e->m_type << "\n";
                }
            }
            std::sort(instances.begin(), instances.end());
            out << "  instances";
            for (int32_t id : instances)
                out << " " << id;
            out << "\n";
        }
        // Both lists are walked from first to last, so here, unlike in the layers, the order of
        // the instances does count.
        for (const RoomInstanceList* list : {&room->m_Active, &room->m_Deactive})
        {
            out << (list == &room->m_Active ? " active" : " deactivated") << " " << list->m_Count << "\n";
            for (CInstance* i = list->m_pFirst; i; i = i->m_pNext)
            {
                // Being in the collision tree is masked out, so it can't make two texts differ.
                // std::dec must follow the flags, because std::hex would otherwise stay in force
                // for the numbers after it.
                out << "  instance " << i->m_ID << " object " << i->m_ObjectIndex << " flags " << std::hex
                    << (i->m_InstFlags & ~uint32_t(INSTANCE_IN_COLLISION_TREE)) << std::dec << " at "
                    << i->m_x << "," << i->m_y << " prev " << i->m_xprevious << "," << i->m_yprevious
                    << " start " << i->m_xstart << "," << i->m_ystart << " speed " << i->m_hspeed << ","
                    << i->m_vspeed << " depth " << i->m_depth << " layer " << i->m_LayerID << " image "
                    << i->m_ImageIndex << " alarms";
                for (int32_t a : i->m_Timer)
                    out << " " << a;
                // An instance without the record prints nothing here, so having none reads
                // differently from having one with zeros.
                if (const CInstancePathAndTimeline* p = i->m_pPathAndTimeline)
                    out << " path " << p->m_pathIndex << "@" << p->m_pathPosition << " timeline "
                        << p->m_timelineIndex << "@" << p->m_timelinePosition;
                // Prints the slots whether or not the object uses them: the keeper assigns just
                // its text, so its v1 and v2 read "<unset>".
                for (int32_t v = 0; v < g_nInstanceVariables; ++v)
                    out << " v" << v << "=" << ValueText(InstanceVar(i, v));
                out << "\n";
            }
        }
    }
    return out.str();
}

// The compiled-code record of the game: the trace rows with three instance variables and two
// globals.
class GameCode
{
public:
    GameCode()
    {
        // Starts from a copy of the table's record and replaces just the variable counts and
        // names. ppVars then points into this object, so the object must stay alive and in place
        // while its record is used; a copy would still point at the original's names.
        m_record = m_table.Record();
        m_record.nInstanceVariables = kInstanceVariables;
        m_record.nGlobalVariables = kGlobalVariables;
        m_record.ppVars = m_refs;
    }
    const SLLVMVars& Record() const { return m_record; }

private:
    TraceCodeTable m_table;
    // The names stand in slot order, matching kText, kList and kBig.
    VariableRef m_names[3] = {{"v_text", -1}, {"v_list", -1}, {"v_big", -1}};
    // One pointer for each name, then a null that ends the list, hence four entries for three
    // names.
    VariableRef* m_refs[4] = {&m_names[0], &m_names[1], &m_names[2], nullptr};
    SLLVMVars m_record{};
};

// The game started and run `frames` frames.
class SaveGameWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before Start, which creates the first room's instances and so calls the
        // walker's and keeper's create bodies.
        InstallBodies();
        ASSERT_TRUE(m_runner.Start(GameFile())) << m_runner.debug.text;
    }
    // Paths outlive the runner's game, so they are reset here. Otherwise the next test's walker
    // would find a path left over and not add its own.
    void TearDown() override { Path_Init(); }

    int Frames(int count) { return m_runner.Frames(count); }

    // Members are initialised in the order declared, and the runner takes its record from m_code,
    // so m_code has to stay first. It is also destroyed last, after the runner.
    GameCode m_code;
    RunnerHarness m_runner{m_code.Record()};
};
} // namespace save_world
