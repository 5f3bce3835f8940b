#pragma once
// The real game in this process, for tests of single scripts and events: the game's code table
// (Game_InitLLVM) and its packed file started in a RunnerHarness (null window, test clock, frames
// back to back, the consoles captured), read and driven as its compiled code would be (by name,
// through the runtime's gates). Main thread only; one world at a time. Runtime errors a call
// raises (QXKSCException) leave the call; CallScript's name the call in their long message.
//
//   GameWorld world;                                   // the lean file; room 1 has started
//   world.GotoRoom(2);
//   CInstance* spawn = world.Instances("oGameSpawn").at(0);
//   int calls = 0;
//   GameWorld::StandIn spy(world.Row("ksc_Object_oGameSpawn_Step_0"),
//                          [&](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue& {
//                              ++calls;
//                              return result;
//                          });
//   world.Frames(3);                                   // calls == 3
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "support/GameScenario.h"
#include "support/RunnerHarness.h"

class CInstance;
class QXKSCException;

// The text member `name` ("message", "longMessage", "script") of a runtime error; "" when the
// error holds no such text.
std::string ErrorText(const QXKSCException& error, const char* name);

class GameWorld
{
public:
    // Starts the game on the packed file: both start-up passes, the first room begun. Started()
    // says whether it runs; the harness's debug console says why not.
    explicit GameWorld(GameDataFile data = GameDataFile::Lean);
    bool Started() const { return m_started; }

    // Runs `count` frames of the frame loop (fewer when the game stops); the frames run.
    int Frames(int count) { return runner.Frames(count); }

    // Variables by name, as variable_global_get / variable_instance_get find them (built-in ones
    // too); undefined when unset.
    QXRValue Global(const std::string& name) const;
    void SetGlobal(const std::string& name, const QXRValue& value);
    QXRValue Var(CInstance* instance, const std::string& name) const;
    void SetVar(CInstance* instance, const std::string& name, const QXRValue& value);
    // The instances of the object named `object`, active and deactivated, by id (none for an
    // unknown name).
    std::vector<CInstance*> Instances(const std::string& object) const;

    // Runs the script named `name` ("sName" or "ksc_Script_sName") through the script gate with
    // `self` as self and other; its result. A name the game lacks is a test failure naming the
    // call, and the result is undefined.
    QXRValue CallScript(const std::string& name, std::vector<QXRValue> args = {}, CInstance* self = nullptr);
    // Runs event (type, number) of the instance's object on it, as event_perform does.
    void CallEvent(CInstance* self, int32_t type, int32_t number, CInstance* other = nullptr);
    // Goes to the room now, as the frame loop carries out a room change; false when there is no
    // such room (the game stops).
    bool GotoRoom(int32_t room);

    // The row of the code table named `name` ("ksc_Script_sName", "ksc_Object_oTree_Create_0"),
    // -1 for none.
    int32_t Row(const std::string& name) const;

    // Replaces code-table row `row` for the life of the object and puts the row's own function
    // back after: a body for a row still pending, or a spy that counts calls and may pass them
    // on to `original`. Every call that reaches the row through the table sees it (events, the
    // script gate, script_execute, methods made meanwhile). At most 64 at once.
    class StandIn
    {
    public:
        using Body = std::function<QXRValue&(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                             QXRValue** args)>;
        StandIn(int32_t row, Body body);
        ~StandIn();
        StandIn(const StandIn&) = delete;
        StandIn& operator=(const StandIn&) = delete;

        // The row's own function (null when it has none).
        QXMethodRoutine original = nullptr;

    private:
        CompiledCodeEntry* m_entry = nullptr;
        int m_slot = -1;
    };

    RunnerHarness runner;

private:
    bool m_started = false;
};
