#pragma once
// The game in process for the menus' tests: the title room running (or a game started), the
// pointer put on a known window point through the host, members moved so that the pointer lies
// where a case wants it on their box, presses of the left button and keys through the host, files
// of the save area written and read, and the settings writer answered by a stand-in that writes
// the text and one NUL byte (its own body is another issue's).
#include <fstream>
#include <iterator>
#include <string>

#include "support/QueuedInput.h"
#include "tests/Game/Controller/ControllerWorld.h"

// The pointer's window point in every menus test.
inline constexpr int32_t kPointerX = 400, kPointerY = 300;

inline std::string TextOfString(const RValue* value)
{
    const char* text = RValue_Text(value);
    return text ? text : "";
}

class MenusWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Started());
        Windowed();
        QueuedInput::Move(kPointerX, kPointerY);
        world.Frames(1);
        ReadPointer();
        originX = mouseX;
        originY = mouseY;
    }
    // The host's window out of full screen (the null host keeps its window between tests).
    void Windowed()
    {
        GameProbe::CallBuiltin("window_set_fullscreen", {Num(0)});
        world.Frames(1);
    }
    void ReadPointer()
    {
        mouseX = GameProbe::Global("mouse_x").val;
        mouseY = GameProbe::Global("mouse_y").val;
    }

    // Moves the pointer to room point (x, y) of the title's view (at the room's origin), then runs
    // a frame so that mouse_x and mouse_y follow.
    void PointAt(double x, double y)
    {
        pointerX = static_cast<int32_t>(x * kPointerX / originX);
        pointerY = static_cast<int32_t>(y * kPointerY / originY);
        QueuedInput::Move(pointerX, pointerY);
        world.Frames(1);
        ReadPointer();
    }
    // The pointer on the middle of the member's box.
    void PointAtMember(CInstance* member)
    {
        PointAt((world.Var(member, "bbox_left").val + world.Var(member, "bbox_right").val) / 2,
                (world.Var(member, "bbox_top").val + world.Var(member, "bbox_bottom").val) / 2);
    }
    void PointAtMember(const char* object)
    {
        CInstance* member = Only(world, object);
        ASSERT_NE(member, nullptr);
        PointAtMember(member);
    }

    // Moves `member` by whole units so that the pointer lies `dx` right of its box's left edge and
    // `dy` below its top edge (negative: outside). A view-anchored member's start moves with it.
    void PutPointerAt(CInstance* member, double dx, double dy)
    {
        ReadPointer();
        Shift(member, mouseX - dx - world.Var(member, "bbox_left").val,
              mouseY - dy - world.Var(member, "bbox_top").val);
    }
    // The same from the right and bottom edges (positive: outside).
    void PutPointerPastEnd(CInstance* member, double dx, double dy)
    {
        ReadPointer();
        Shift(member, mouseX - dx - world.Var(member, "bbox_right").val,
              mouseY - dy - world.Var(member, "bbox_bottom").val);
    }
    void Shift(CInstance* member, double dx, double dy)
    {
        world.SetVar(member, "x", Num(world.Var(member, "x").val + dx));
        world.SetVar(member, "y", Num(world.Var(member, "y").val + dy));
        if (KIND_RValue(&static_cast<const RValue&>(world.Var(member, "startX"))) != VALUE_REAL) return;
        world.SetVar(member, "startX", Num(world.Var(member, "startX").val + dx));
        world.SetVar(member, "startY", Num(world.Var(member, "startY").val + dy));
    }

    // The left button goes down in the next frame (then up in the one after when `release`).
    void Click(bool release = true)
    {
        QueuedInput::Press(1, pointerX, pointerY);
        world.Frames(1);
        if (!release) return;
        QueuedInput::Release(1, pointerX, pointerY);
        world.Frames(1);
    }
    // A key goes down for one frame, then up.
    void Key(int32_t position, const char* typed = nullptr)
    {
        QueuedInput::KeyDown(position);
        if (typed) QueuedInput::Text(typed);
        world.Frames(1);
        QueuedInput::KeyUp(position);
    }

    std::string SavePath(const std::string& name) const { return world.runner.save / name; }
    void WriteSave(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(SavePath(name), std::ios::binary) << bytes;
    }
    // The file's bytes, or "<none>".
    std::string ReadSave(const std::string& name) const
    {
        std::ifstream in(SavePath(name), std::ios::binary);
        if (!in) return "<none>";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool SaveExists(const std::string& name) const { return std::ifstream(SavePath(name)).good(); }

    size_t Count(const char* object) const { return world.Instances(object).size(); }
    double Frame(CInstance* member) const { return world.Var(member, "image_index").val; }

    GameWorld world;
    double mouseX = 0, mouseY = 0;
    // The room point of the first pointer position, and the pointer's window point now.
    double originX = 1, originY = 1;
    int32_t pointerX = kPointerX, pointerY = kPointerY;
    // Each file the settings writer wrote, with the number of row calls a RowRecorder had recorded
    // by then.
    std::vector<std::pair<std::string, size_t>> writes;
    // The settings writer: the whole file, the text and one NUL byte.
    GameWorld::StandIn saveString{
        world.Row("ksc_Script_SaveStringToFile"),
        [this](CInstance*, CInstance*, QXRValue& result, int argc, QXRValue** args) -> QXRValue&
        {
            if (argc != 2) return result;
            writes.push_back({TextOfString(args[0]), RowRecorder::Calls().size()});
            WriteSave(TextOfString(args[0]), TextOfString(args[1]) + '\0');
            return result;
        }};
};

// The keys and buttons keyboard_check_pressed and mouse_check_button_pressed answer true for.
inline std::set<int32_t>& PressedKeys()
{
    static std::set<int32_t> keys;
    return keys;
}
inline std::set<int32_t>& PressedButtons()
{
    static std::set<int32_t> buttons;
    return buttons;
}
inline void AnswerKeyPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetBool(&result, PressedKeys().count(int32_t(args[0].val)) > 0);
}
inline void AnswerButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetBool(&result, PressedButtons().count(int32_t(args[0].val)) > 0);
}

// A game started into the world room (the world ready, culled once), with the controller at hand
// and presses answered by the test: events are run one by one with the keys and buttons given.
class PlayWorld : public MenusWorld
{
protected:
    void SetUp() override
    {
        MenusWorld::SetUp();
        BeforeStart();
        BeginPlay();
        world.Frames(1);
        ReadPointer();
        PressedKeys().clear();
        PressedButtons().clear();
    }
    // A game started from room 2, its world taken as ready; `game` its controller.
    void BeginPlay()
    {
        StartGame(world);
        world.SetGlobal("loadingProcess", Num(0));
        world.SetGlobal("spawnLoad", Num(1));
        game = Only(world, "oGame");
        ASSERT_NE(game, nullptr);
    }
    // What a case changes before the game starts.
    virtual void BeforeStart() {}
    void TearDown() override
    {
        PressedKeys().clear();
        PressedButtons().clear();
    }
    // Runs `event` of `instance` with the keys and left button given pressed in it.
    void Run(CInstance* instance, int32_t type, int32_t number, std::set<int32_t> keys = {},
             bool left = false)
    {
        PressedKeys() = std::move(keys);
        PressedButtons() = left ? std::set<int32_t>{1} : std::set<int32_t>{};
        world.CallEvent(instance, type, number);
        PressedKeys().clear();
        PressedButtons().clear();
    }
    void ControllerStep(std::set<int32_t> keys = {}) { Run(game, EVENT_STEP, 0, std::move(keys)); }
    // A click on the only instance of `object`: the pointer put inside its box, then its step with
    // the left button pressed.
    void ClickStep(const char* object)
    {
        CInstance* member = Only(world, object);
        ASSERT_NE(member, nullptr);
        world.CallEvent(member, EVENT_STEP, 0);
        PutPointerAt(member, 2, 2);
        Run(member, EVENT_STEP, 0, {}, true);
    }

    CInstance* game = nullptr;
    RowStandIn keys{"keyboard_check_pressed", AnswerKeyPressed};
    RowStandIn buttons{"mouse_check_button_pressed", AnswerButtonPressed};
};
