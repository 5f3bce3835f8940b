#include "support/GameWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>

#include "Files/Code/Exception.h"
#include "Files/Code/QXKSC.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Script/Script_Main.h"
#include "Game/Generated/CodeTable.h"
#include "support/GameProbe.h"
#include "support/RunnerProcess.h"

namespace
{
SLLVMVars GameCode()
{
    SLLVMVars record{};
    Game_InitLLVM(&record);
    return record;
}

// The stand-ins' bodies, each reached through a function of the table's type.
constexpr int kStandInSlots = 64;
std::array<GameWorld::StandIn::Body, kStandInSlots> s_bodies;

// The code table holds plain function pointers, which cannot carry captured state, so the slot
// number is part of the function itself: StandInThunk<3> calls s_bodies[3].
template <int Slot>
QXRValue& StandInThunk(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    return s_bodies[Slot](self, other, result, argc, args);
}

constexpr char kScriptRowPrefix[] = "ksc_Script_";

// The id of the script named `name`, in either form ("sName" or "ksc_Script_sName"); -1 for none.
int32_t ScriptId(const std::string& name)
{
    const int32_t id = Script_Find_Id(name.c_str());
    if (id >= 0 || name.rfind(kScriptRowPrefix, 0) != 0) return id;
    // sizeof counts the closing NUL, so 12 - 1 skips the 11 characters of the prefix and
    // "ksc_Script_sName" is looked up as "sName".
    return Script_Find_Id(name.c_str() + sizeof kScriptRowPrefix - 1);
}

// An error leaving a harness call would name whatever event the runtime dispatched last (its
// record of the running event stays after the event): its long message's heading names the call
// instead.
void NameTheCall(const QXKSCException& error, const std::string& call)
{
    if (!IsKSCExceptionStruct(error.GetExceptionObject())) return;
    const std::string text = ErrorText(error, "longMessage");
    // The heading ends at the blank lines before the message.
    const size_t body = text.find("\n\n\n");
    // substr(body) keeps the three newlines, so both branches leave the same gap below the new
    // heading; a text without them is kept whole as the message.
    const std::string named =
        "ERROR in " + call + ":" + (body == std::string::npos ? "\n\n\n" + text : text.substr(body));
    error.GetExceptionObject().pObj->Add("longMessage", named.c_str(), 0);
}

template <int... Slots>
constexpr std::array<QXMethodRoutine, sizeof...(Slots)> Thunks(std::integer_sequence<int, Slots...>)
{
    return {StandInThunk<Slots>...};
}
constexpr std::array<QXMethodRoutine, kStandInSlots> kThunks =
    Thunks(std::make_integer_sequence<int, kStandInSlots>());
} // namespace

std::string ErrorText(const QXKSCException& error, const char* name)
{
    const RValue& value = error.GetExceptionObject();
    if (!IsKSCExceptionStruct(value)) return "";
    RValue member;
    JS_GetOwnProperty(value.pObj, &member, name);
    const char* text = KIND_RValue(&member) == VALUE_STRING ? RValue_Text(&member) : nullptr;
    return text ? text : "";
}

GameWorld::GameWorld(GameDataFile data) : runner(GameCode())
{
    const std::string bytes = ReadWholeFile(GameDataPath(data));
    if (bytes.empty())
    {
        ADD_FAILURE() << "no packed game at " << GameDataPath(data);
        return;
    }
    m_started = runner.Start(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!m_started) ADD_FAILURE() << "the game did not start:\n" << runner.debug.text;
}

QXRValue GameWorld::Global(const std::string& name) const
{
    return GameProbe::Global(name);
}

void GameWorld::SetGlobal(const std::string& name, const QXRValue& value)
{
    GameProbe::SetGlobal(name, value);
}

QXRValue GameWorld::Var(CInstance* instance, const std::string& name) const
{
    return GameProbe::Var(instance, name);
}

void GameWorld::SetVar(CInstance* instance, const std::string& name, const QXRValue& value)
{
    GameProbe::SetVar(instance, name, value);
}

std::vector<CInstance*> GameWorld::Instances(const std::string& object) const
{
    return GameProbe::Instances(GameProbe::ObjectIndex(object));
}

QXRValue GameWorld::CallScript(const std::string& name, std::vector<QXRValue> args, CInstance* self)
{
    const std::string call = "CallScript(\"" + name + "\")";
    QXRValue result;
    const int32_t id = ScriptId(name);
    if (id < 0)
    {
        ADD_FAILURE() << call << ": the game has no script of that name";
        return result;
    }
    // The vector args does not grow from here on, so the addresses of its elements hold for the
    // whole call.
    std::vector<QXRValue*> pointers;
    for (QXRValue& arg : args)
        pointers.push_back(&arg);
    try
    {
        QXKSC_CallScriptFunction(self, self, result, int(pointers.size()), id, pointers.data());
    }
    catch (const QXKSCException& error)
    {
        NameTheCall(error, call);
        throw;
    }
    return result;
}

void GameWorld::CallEvent(CInstance* self, int32_t type, int32_t number, CInstance* other)
{
    QXKSC_event_perform(self, other ? other : self, type, number);
}

bool GameWorld::GotoRoom(int32_t room)
{
    return GameProbe::GotoRoom(room);
}

int32_t GameWorld::Row(const std::string& name) const
{
    for (int32_t row = 0; row < QXKSC_CodeEntryCount(); ++row)
    {
        const char* rowName = QXKSC_CodeEntry(row)->name;
        if (rowName && name == rowName) return row;
    }
    return -1;
}

GameWorld::StandIn::StandIn(int32_t row, Body body)
{
    if (row < 0 || row >= QXKSC_CodeEntryCount())
    {
        ADD_FAILURE() << "no code-table row " << row;
        return;
    }
    for (int slot = 0; slot < kStandInSlots && m_slot < 0; ++slot)
        if (!s_bodies[size_t(slot)]) m_slot = slot;
    if (m_slot < 0)
    {
        ADD_FAILURE() << "more than " << kStandInSlots << " stand-ins at once";
        return;
    }
    s_bodies[size_t(m_slot)] = std::move(body);
    m_entry = QXKSC_CodeEntry(row);
    original = m_entry->function;
    m_entry->function = kThunks[size_t(m_slot)];
}

GameWorld::StandIn::~StandIn()
{
    if (m_slot < 0) return;
    // The row is the game's own static table, so it is put back even after the world ended.
    m_entry->function = original;
    // Emptied only after the row has its former function back, so the table does not lead to a
    // thunk without a body.
    s_bodies[size_t(m_slot)] = nullptr;
}
