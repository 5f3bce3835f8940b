// Sequences in a packer-built game run through the frame loop on the EGL context: a sprite on
// position keys drawn where its keys put it, an instance track driving an object, a message
// broadcast, a moment and an "event_step" method, the end of the play and a restart; and a
// clip-masked subject inside a nested sequence against its reference image, with the render
// states as they were afterwards.
#include <string>
#include <vector>

#include "Files/Event/Event_Data.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "RoomDrawWorld.h"
#include "support/PostedEvents.h"
#include "support/ReferenceImage.h"
#include "support/RowCall.h"

namespace
{
// Code rows: the listener's broadcast event, the moment's script, the sequence's step method.
constexpr int32_t kListen = 0, kMoment = 1, kSequenceStep = 2;
constexpr int32_t kListenerId = 100001;

// A 20-frame sequence played once at a frame a step from (40, 40): a red box moving from (0, 0)
// to (100, 50) over frames 0-10, an instance of oDriven at (200, 120) over frames 0-15, the
// message "hello" at frame 5 and a moment at frame 8.
const char* const kSequenceGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["listen", "moment", "seqstep"],
  "scripts": [{"name": "scrMoment", "code": "moment"}, {"name": "scrStep", "code": "seqstep"}],
  "sprites": [
    {"name": "spr_box", "frames": ["red.png"]},
    {"name": "spr_driven", "frames": ["green.png"]}
  ],
  "objects": [
    {"name": "oDriven", "sprite": "spr_driven"},
    {"name": "oListener", "events": [{"type": "other", "subtype": 76, "code": "listen"}]}
  ],
  "sequences": [{
    "name": "seqMain", "loop": "once", "speed": 1, "speedType": 1, "length": 20,
    "events": [{"event": "step", "script": "scrStep"}],
    "messages": [{"frame": 5, "keys": [{"messages": ["hello"]}]}],
    "moments": [{"frame": 8, "keys": [{"script": "scrMoment"}]}],
    "tracks": [
      {"model": "GraphicTrack", "name": "box",
       "keyframes": [{"frame": 0, "length": 20, "keys": [{"sprite": "spr_box"}]}],
       "tracks": [{"model": "RealTrack", "name": "position", "parameter": "position",
                   "keyframes": [{"frame": 0, "keys": [{"channel": 0, "value": 0}, {"channel": 1, "value": 0}]},
                                 {"frame": 10, "keys": [{"channel": 0, "value": 100}, {"channel": 1, "value": 50}]}]}]},
      {"model": "InstanceTrack", "name": "driven",
       "keyframes": [{"frame": 0, "length": 15, "keys": [{"object": "oDriven"}]}],
       "tracks": [{"model": "RealTrack", "name": "position", "parameter": "position",
                   "keyframes": [{"frame": 0, "length": 20,
                                  "keys": [{"channel": 0, "value": 200}, {"channel": 1, "value": 120}]}]}]}
    ]
  }],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "instances": [{"object": "oListener", "x": 0, "y": 0, "id": 100001}],
    "layers": [
      {"name": "Instances", "type": "instances", "depth": 0, "instances": [100001]},
      {"name": "Seq", "type": "assets", "depth": 100, "sequences": [{"sequence": "seqMain", "x": 40, "y": 40}]}
    ]
  }]
})";

void WriteBoxes(RoomDrawWorld& world)
{
    world.Art("red.png", Picture(8, 8, [](uint32_t, uint32_t) { return kRed; }));
    world.Art("green.png", Picture(8, 8, [](uint32_t, uint32_t) { return kGreen; }));
}

class SequenceGame : public RoomDrawWorld
{
protected:
    // The id of the room's one sequence element.
    static int32_t ElementId()
    {
        for (CLayer* layer = Run_Room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
            for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
                if (element->m_type == LAYER_ELEMENT_SEQUENCE) return element->m_id;
        return -1;
    }
    static double Number(const char* row, int32_t element)
    {
        const RowCalled called = CallRow(row, {Real(element)});
        EXPECT_EQ(called.error, "") << row;
        return called.value.v.val;
    }
    // The room's instances of oDriven (object 0).
    static std::vector<CInstance*> Driven()
    {
        std::vector<CInstance*> out;
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
            if (instance->m_ObjectIndex == 0 && !instance->Marked()) out.push_back(instance);
        return out;
    }

    // Plays the game to the end of the sequence and once more after a restart; what happened, step
    // by step, as lines of text.
    std::vector<std::string> Play()
    {
        std::vector<std::string> lines;
        int32_t step = 0;
        const auto note = [&](const std::string& line)
        { lines.push_back(std::to_string(step) + " " + line); };
        g_traceBodies[kListen] = [&](CInstance* self, CInstance*)
        {
            std::map<std::string, std::string> data = MapEntries(g_Generic_EventData);
            const bool ours = data["element_id"] == std::to_string(m_element);
            note("heard " + data["message"] + " from " + (ours ? "the element" : data["element_id"]) +
                 " by " + std::to_string(self->m_ID));
        };
        const void* moment = nullptr;
        g_traceBodies[kMoment] = [&](CInstance* self, CInstance*)
        {
            moment = self;
            note("moment");
        };
        int stepMethods = 0;
        g_traceBodies[kSequenceStep] = [&](CInstance*, CInstance*) { ++stepMethods; };
        if (!Start(kSequenceGame)) return lines;
        const int32_t element = m_element = ElementId();
        EXPECT_GE(element, 0);
        CLayerElementBase* base = CLayerManager::GetElementFromID(Run_Room, element);
        const auto* placed = static_cast<CLayerSequenceElement*>(base);
        CSequenceInstance* playing = g_SequenceManager.GetInstanceFromID(placed->m_instanceIndex);
        EXPECT_NE(playing, nullptr);

        for (step = 1; step <= 22; ++step)
        {
            Frames(1);
            const double head = Number("layer_sequence_get_headpos", element);
            // The box: 10 and 5 pixels a frame from (40, 40) up to frame 10.
            const double at = std::min(head, 10.0);
            const int32_t x = 40 + int32_t(10 * at), y = 40 + int32_t(5 * at);
            EXPECT_EQ(RoomPixel(x + 4, y + 4), kRed) << "head " << head;
            EXPECT_NE(RoomPixel(x - 3, y + 4), kRed) << "head " << head;
            const std::vector<CInstance*> driven = Driven();
            EXPECT_EQ(driven.size(), 1u);
            if (driven.size() == 1)
            {
                const CInstance* instance = driven[0];
                // Drawn by the instance track while its key is in force (the sequence owns it).
                const bool visible = (instance->m_InstFlags & INSTANCE_VISIBLE) != 0;
                EXPECT_EQ(RoomPixel(int32_t(instance->m_x) + 4, int32_t(instance->m_y) + 4) == kGreen,
                          visible)
                    << "head " << head;
                note("head " + std::to_string(int(head)) + " driven at " +
                     std::to_string(int(instance->m_x)) + "," + std::to_string(int(instance->m_y)) +
                     ((instance->m_InstFlags & INSTANCE_IN_SEQUENCE) ? " in" : " out") +
                     ((instance->m_InstFlags & INSTANCE_VISIBLE) ? " visible" : " hidden"));
            }
        }
        EXPECT_EQ(moment, playing) << "the moment runs with the sequence instance as self";
        EXPECT_EQ(stepMethods, 19) << "the step method runs until the step that finishes the play";
        EXPECT_EQ(Number("layer_sequence_is_finished", element), 1);
        CallRow("layer_sequence_play", {Real(element)});
        Frames(2);
        EXPECT_EQ(Number("layer_sequence_get_headpos", element), 2) << "played again from the start";
        EXPECT_EQ(Number("layer_sequence_is_finished", element), 0);
        m_runner->End();
        delete m_runner;
        m_runner = nullptr;
        for (auto& body : g_traceBodies)
            body = nullptr;
        g_trace.clear();
        return lines;
    }

    int32_t m_element = -1;
};
} // namespace

TEST_F(SequenceGame, ASequencePlaysThroughTheFrameLoop)
{
    WriteBoxes(*this);
    const std::vector<std::string> first = Play();
    ASSERT_FALSE(first.empty());
    const auto has = [&first](const std::string& line)
    { return std::find(first.begin(), first.end(), line) != first.end(); };
    // The first step takes the head to 1; the driven instance sits at (240, 160) while its key is
    // in force (frames 0-14), is hidden after and released at the end.
    EXPECT_TRUE(has("1 head 1 driven at 240,160 in visible"));
    EXPECT_TRUE(has("15 head 15 driven at 240,160 in hidden"));
    EXPECT_TRUE(has("20 head 20 driven at 240,160 out hidden"));
    // A keyframe fires in the step whose head leaves its frame (5 to 6, 8 to 9).
    EXPECT_TRUE(has("6 heard hello from the element by " + std::to_string(kListenerId)));
    EXPECT_TRUE(has("9 moment"));
    EXPECT_EQ(Play(), first) << "a second run gives the same trace";
}

namespace
{
// seqOuter plays seqInner from frame 0 at (100, 60); seqInner clips a 32 × 32 red square at
// (0, 0) by a 16 × 16 mask at (8, 8), so only the middle of the square shows.
const char* const kClipGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [
    {"name": "spr_big", "frames": ["big.png"]},
    {"name": "spr_mask", "frames": ["mask.png"]}
  ],
  "sequences": [
    {"name": "seqInner", "loop": "loop", "speed": 1, "speedType": 1, "length": 30,
     "tracks": [{"model": "ClipMaskTrack", "name": "clip", "tracks": [
       {"model": "ClipMask_Mask", "name": "mask", "tracks": [
         {"model": "GraphicTrack", "name": "shape",
          "keyframes": [{"frame": 0, "length": 30, "keys": [{"sprite": "spr_mask"}]}],
          "tracks": [{"model": "RealTrack", "name": "position", "parameter": "position",
                      "keyframes": [{"frame": 0, "length": 30,
                                     "keys": [{"channel": 0, "value": 8}, {"channel": 1, "value": 8}]}]}]}]},
       {"model": "ClipMask_Subject", "name": "subject", "tracks": [
         {"model": "GraphicTrack", "name": "square",
          "keyframes": [{"frame": 0, "length": 30, "keys": [{"sprite": "spr_big"}]}]}]}]}]},
    {"name": "seqOuter", "loop": "loop", "speed": 1, "speedType": 1, "length": 30,
     "tracks": [{"model": "SequenceTrack", "name": "nested",
                 "keyframes": [{"frame": 0, "length": 30, "keys": [{"sequence": "seqInner"}]}]}]}
  ],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "layers": [{"name": "Seq", "type": "assets", "depth": 100,
                "sequences": [{"sequence": "seqOuter", "x": 100, "y": 60}]}]
  }]
})";

constexpr eRenderState kClipStates[] = {eRS_StencilRef,      eRS_StencilEnable,    eRS_StencilFunc,
                                        eRS_StencilPass,     eRS_ColorWriteEnable, eRS_ZWriteEnable,
                                        eRS_AlphaTestEnable, eRS_AlphaRef,         eRS_AlphaFunc};
} // namespace

TEST_F(RoomDrawWorld, AClipMaskInsideANestedSequenceShowsItsSubjectOnlyUnderTheMask)
{
    Art("big.png", Picture(32, 32, [](uint32_t, uint32_t) { return kRed; }));
    Art("mask.png", Picture(16, 16, [](uint32_t, uint32_t) { return kWhite; }));
    ASSERT_TRUE(Start(kClipGame));
    std::vector<uint32_t> before;
    for (eRenderState state : kClipStates)
        before.push_back(g_States.GetRenderState(state));
    ASSERT_EQ(Frames(2), 2);
    EXPECT_EQ(RoomPixel(100 + 16, 60 + 16), kRed) << "under the mask";
    EXPECT_EQ(RoomPixel(100 + 9, 60 + 9), kRed);
    EXPECT_NE(RoomPixel(100 + 4, 60 + 4), kRed) << "the square outside the mask";
    EXPECT_NE(RoomPixel(100 + 28, 60 + 28), kRed);
    EXPECT_NE(RoomPixel(100 + 16, 60 + 16), kWhite) << "the mask itself draws no colour";
    std::vector<uint32_t> after;
    for (eRenderState state : kClipStates)
        after.push_back(g_States.GetRenderState(state));
    EXPECT_EQ(after, before) << "the nine render states are as they were";
    ExpectMatchesReference("tests/fixtures/room_draw/sequence_clip.png", HalfWindow());
}

namespace
{
// Two sequences, each a graphic key over its whole length on a 4-frame sprite (red, green, blue,
// yellow): spr_forward plays a frame a step, spr_back a frame a step backwards, so the position
// in the key is the head and minus the head. Placed at (40, 100) and (120, 100).
const char* const kFramesGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [
    {"name": "spr_forward", "frames": ["f0.png", "f1.png", "f2.png", "f3.png"], "speed": 1, "speedType": 1},
    {"name": "spr_back", "frames": ["f0.png", "f1.png", "f2.png", "f3.png"], "speed": -1, "speedType": 1}
  ],
  "sequences": [
    {"name": "seqForward", "loop": "loop", "speed": 1, "speedType": 1, "length": 40,
     "tracks": [{"model": "GraphicTrack", "name": "frames",
                 "keyframes": [{"frame": 0, "length": 40, "keys": [{"sprite": "spr_forward"}]}]}]},
    {"name": "seqBack", "loop": "loop", "speed": 1, "speedType": 1, "length": 40,
     "tracks": [{"model": "GraphicTrack", "name": "frames",
                 "keyframes": [{"frame": 0, "length": 40, "keys": [{"sprite": "spr_back"}]}]}]}
  ],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "layers": [{"name": "Seq", "type": "assets", "depth": 100,
                "sequences": [{"sequence": "seqForward", "x": 40, "y": 100},
                              {"sequence": "seqBack", "x": 120, "y": 100}]}]
  }]
})";
} // namespace

TEST_F(RoomDrawWorld, AGraphicKeyShowsTheFrameOfItsPositionWrappedIntoTheSprite)
{
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kYellow};
    for (int f = 0; f < 4; ++f)
        Art("f" + std::to_string(f) + ".png", Picture(8, 8, [&](uint32_t, uint32_t) { return colours[f]; }));
    ASSERT_TRUE(Start(kFramesGame));
    // The elements in placement order.
    std::vector<int32_t> elements;
    for (CLayer* layer = Run_Room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
            if (element->m_type == LAYER_ELEMENT_SEQUENCE) elements.push_back(element->m_id);
    ASSERT_EQ(elements.size(), 2u);
    const auto at = [](int32_t x) { return RoomPixel(x + 4, 104); };
    const auto headpos = [](int32_t element, double head) {
        EXPECT_EQ(CallRow("layer_sequence_headpos", {Real(element), Real(head)}).error, "");
    };
    struct
    {
        double head; // after the step
        uint32_t forward, back;
    } cases[] = {
        {1, kGreen, kYellow},   // positions 1 and -1: frames 1 and 3
        {4, kRed, kRed},        // 4 and -4: frames 0 and 0
        {9.5, kGreen, kYellow}, // 9.5 and -9.5: frames 1 and 3 (-9 wraps to 3)
    };
    for (const auto& c : cases)
    {
        for (int32_t element : elements)
            headpos(element, c.head - 1);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(at(40), c.forward) << "head " << c.head;
        EXPECT_EQ(at(120), c.back) << "head " << c.head;
    }
}

namespace
{
// Two sequences on the 4-frame sprite whose graphic track has an image index track: 7 and -2.
const char* const kImageIndexGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_frames", "frames": ["f0.png", "f1.png", "f2.png", "f3.png"]}],
  "sequences": [
    {"name": "seqHigh", "loop": "loop", "speed": 1, "speedType": 1, "length": 40,
     "tracks": [{"model": "GraphicTrack", "name": "frames",
                 "keyframes": [{"frame": 0, "length": 40, "keys": [{"sprite": "spr_frames"}]}],
                 "tracks": [{"model": "RealTrack", "name": "index", "parameter": "image_index",
                             "keyframes": [{"frame": 0, "length": 40, "keys": [{"channel": 0, "value": 7}]}]}]}]},
    {"name": "seqLow", "loop": "loop", "speed": 1, "speedType": 1, "length": 40,
     "tracks": [{"model": "GraphicTrack", "name": "frames",
                 "keyframes": [{"frame": 0, "length": 40, "keys": [{"sprite": "spr_frames"}]}],
                 "tracks": [{"model": "RealTrack", "name": "index", "parameter": "image_index",
                             "keyframes": [{"frame": 0, "length": 40, "keys": [{"channel": 0, "value": -2}]}]}]}]}
  ],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "layers": [{"name": "Seq", "type": "assets", "depth": 100,
                "sequences": [{"sequence": "seqHigh", "x": 40, "y": 100},
                              {"sequence": "seqLow", "x": 120, "y": 100}]}]
  }]
})";

// A 32 × 8 sprite with its origin at (16, 0), widened to 64 × 16 by width and height tracks, on a
// layer moved 10 pixels right; the element stands at (100, 100).
const char* const kSizedGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_bar", "frames": ["bar.png"], "origin": [16, 0]}],
  "sequences": [
    {"name": "seqSized", "loop": "loop", "speed": 1, "speedType": 1, "length": 40,
     "tracks": [{"model": "GraphicTrack", "name": "bar",
                 "keyframes": [{"frame": 0, "length": 40, "keys": [{"sprite": "spr_bar"}]}],
                 "tracks": [{"model": "RealTrack", "name": "width", "parameter": "width",
                             "keyframes": [{"frame": 0, "length": 40, "keys": [{"channel": 0, "value": 64}]}]},
                            {"model": "RealTrack", "name": "height", "parameter": "height",
                             "keyframes": [{"frame": 0, "length": 40, "keys": [{"channel": 0, "value": 16}]}]}]}]}
  ],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "layers": [{"name": "Seq", "type": "assets", "depth": 100, "x": 10,
                "sequences": [{"sequence": "seqSized", "x": 100, "y": 100}]}]
  }]
})";

// A 20 × 4 bar (origin (0, 0)) in a sequence whose origin is (4, 0), placed at (100, 50) turned by
// 90 degrees, on a layer moved 8 pixels right.
const char* const kTurnedGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_bar", "frames": ["bar.png"]}],
  "sequences": [
    {"name": "seqTurned", "loop": "loop", "speed": 1, "speedType": 1, "length": 40, "origin": [4, 0],
     "tracks": [{"model": "GraphicTrack", "name": "bar",
                 "keyframes": [{"frame": 0, "length": 40, "keys": [{"sprite": "spr_bar"}]}]}]}
  ],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "layers": [{"name": "Seq", "type": "assets", "depth": 100, "x": 8,
                "sequences": [{"sequence": "seqTurned", "x": 100, "y": 50, "angle": 90}]}]
  }]
})";

// Whether room pixel (x, y) is red, for each point of a list.
std::vector<bool> RedAt(std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    std::vector<bool> out;
    for (const auto& [x, y] : points)
        out.push_back(GLContext_Pixel(2 * x + 1, 2 * y + 1) == kRed);
    return out;
}
} // namespace

TEST_F(RoomDrawWorld, AnImageIndexTrackPicksTheFrameClampedIntoTheSprite)
{
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kYellow};
    for (int f = 0; f < 4; ++f)
        Art("f" + std::to_string(f) + ".png", Picture(8, 8, [&](uint32_t, uint32_t) { return colours[f]; }));
    ASSERT_TRUE(Start(kImageIndexGame));
    for (int step = 0; step < 3; ++step)
    {
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(RoomPixel(44, 104), kYellow) << "index 7 shows the last frame, step " << step;
        EXPECT_EQ(RoomPixel(124, 104), kRed) << "index -2 shows frame 0, step " << step;
    }
}

TEST_F(RoomDrawWorld, WidthAndHeightTracksScaleTheSpriteInTheNodesSpace)
{
    Art("bar.png", Picture(32, 8, [](uint32_t, uint32_t) { return kRed; }));
    ASSERT_TRUE(Start(kSizedGame));
    ASSERT_EQ(Frames(1), 1);
    // The node moves the sprite's origin (16, 0) to the element; the sprite is drawn at twice its
    // size from x = 32 plus the layer's 10 in the node's space: room x 94 to 157, y 100 to 115.
    const std::vector<bool> inside = RedAt({{95, 101}, {156, 101}, {95, 114}, {156, 114}, {125, 108}});
    EXPECT_EQ(inside, std::vector<bool>(5, true));
    const std::vector<bool> outside = RedAt({{92, 108}, {159, 108}, {125, 98}, {125, 117}});
    EXPECT_EQ(outside, std::vector<bool>(4, false));
}

TEST_F(RoomDrawWorld, ATurnedElementTurnsItsSequenceAboutTheSequencesOrigin)
{
    Art("bar.png", Picture(20, 4, [](uint32_t, uint32_t) { return kRed; }));
    ASSERT_TRUE(Start(kTurnedGame));
    ASSERT_EQ(Frames(1), 1);
    // In the sequence the bar spans x 8 to 27 (the layer's offset applies there), y 0 to 3; less
    // the origin (4, 0) and turned by 90 degrees about the element at (100, 50), it runs upwards:
    // room x 100 to 103, y 27 to 46.
    const std::vector<bool> inside = RedAt({{101, 28}, {102, 45}, {100, 36}, {103, 36}});
    EXPECT_EQ(inside, std::vector<bool>(4, true));
    // Not where the origin, the turn or the layer's offset in room space would put it.
    const std::vector<bool> outside =
        RedAt({{102, 24}, {102, 49}, {98, 36}, {105, 36}, {110, 40}, {120, 52}});
    EXPECT_EQ(outside, std::vector<bool>(6, false));
}
