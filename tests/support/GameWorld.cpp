#include "support/GameWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>

#include "Files/Code/QXKSC.h"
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

template <int Slot>
QXRValue& StandInThunk(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    return s_bodies[Slot](self, other, result, argc, args);
}

template <int... Slots>
constexpr std::array<QXMethodRoutine, sizeof...(Slots)> Thunks(std::integer_sequence<int, Slots...>)
{
    return {StandInThunk<Slots>...};
}
constexpr std::array<QXMethodRoutine, kStandInSlots> kThunks =
    Thunks(std::make_integer_sequence<int, kStandInSlots>());
} // namespace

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
    std::vector<QXRValue*> pointers;
    for (QXRValue& arg : args)
        pointers.push_back(&arg);
    QXRValue result;
    QXKSC_CallScriptFunction(self, self, result, int(pointers.size()), Script_Find_Id(name.c_str()),
                             pointers.data());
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
    s_bodies[size_t(m_slot)] = nullptr;
}
