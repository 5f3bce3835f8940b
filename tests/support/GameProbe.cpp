/*
 * Reads and changes the running game by calling its built-in functions by name and by walking the
 * room's instance lists. Variables and new instances go through CallBuiltin, which looks up the
 * row and hands it to the call gate; Gather collects instances for Instances, AllInstances and,
 * through the latter, WorldHash. Gathering sorts by id, so the results do not hang on the order of
 * the lists. The public Text turns a value into the form that gets printed.
 */
#include "support/GameProbe.h"

#include <algorithm>
#include <charconv>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Runner.h"
#include "Platform/CRC.h"

namespace GameProbe
{
namespace
{
QXRValue Text(const std::string& text)
{
    QXRValue value;
    value = text.c_str();
    return value;
}

QXRValue Number(double number)
{
    return QXRValue(number);
}

// A negative `object` takes in all objects. The index has to match exactly, so instances of a
// child object are not found under its parent.
void Collect(const RoomInstanceList& list, int32_t object, std::vector<CInstance*>& out)
{
    for (CInstance* instance = list.m_pFirst; instance; instance = instance->m_pNext)
        if (!instance->Marked() && (object < 0 || instance->m_ObjectIndex == object)) out.push_back(instance);
}

std::vector<CInstance*> Gather(int32_t object)
{
    std::vector<CInstance*> found;
    if (!Run_Room) return found;
    Collect(Run_Room->m_Active, object, found);
    Collect(Run_Room->m_Deactive, object, found);
    std::sort(found.begin(), found.end(), [](CInstance* a, CInstance* b) { return a->m_ID < b->m_ID; });
    return found;
}

std::string Shortest(double number)
{
    // The shortest form of a double needs at most 24 characters, so the buffer is large enough and
    // written.ec is not looked at.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, number);
    return std::string(text, written.ptr);
}
} // namespace

QXRValue CallBuiltin(const char* name, std::vector<QXRValue> args, CInstance* self)
{
    const int index = Function_Find(name);
    if (index < 0) QXError("no built-in %s", name);
    // The gate takes pointers, and these point into `args`, the function's own copy, which lives
    // until the call is over.
    std::vector<QXRValue*> pointers;
    for (QXRValue& arg : args)
        pointers.push_back(&arg);
    QXRValue result;
    QXKSC_CallLegacyFunction(self, self, result, int(pointers.size()), index, pointers.data());
    return result;
}

int32_t ObjectIndex(const std::string& name)
{
    return Object_Find(name.c_str());
}

std::vector<CInstance*> Instances(int32_t object)
{
    // ObjectIndex gives -1 for an unknown name, and Gather would take that as a wish for all
    // instances.
    return object < 0 ? std::vector<CInstance*>{} : Gather(object);
}

std::vector<CInstance*> AllInstances()
{
    return Gather(-1);
}

QXRValue Global(const std::string& name)
{
    return CallBuiltin("variable_global_get", {Text(name)});
}

void SetGlobal(const std::string& name, const RValue& value)
{
    CallBuiltin("variable_global_set", {Text(name), QXRValue(value)});
}

QXRValue Var(CInstance* instance, const std::string& name)
{
    return CallBuiltin("variable_instance_get", {Number(instance->m_ID), Text(name)});
}

void SetVar(CInstance* instance, const std::string& name, const RValue& value)
{
    CallBuiltin("variable_instance_set", {Number(instance->m_ID), Text(name), QXRValue(value)});
}

int32_t Create(double x, double y, const std::string& layer, int32_t object)
{
    const QXRValue id =
        CallBuiltin("instance_create_layer", {Number(x), Number(y), Text(layer), Number(object)});
    return INT32_RValue(&id);
}

bool GotoRoom(int32_t room)
{
    // New_Room carries the request in and the outcome back: ROOM_STOP after the change means the
    // game is over, and Run_Running is then cleared as well.
    New_Room = room;
    Run_GoToRequestedRoom();
    const bool going = New_Room != ROOM_STOP;
    if (!going) Run_Running = false;
    return going;
}

uint32_t WorldHash()
{
    // One call's result is the next call's start value, so the hash depends on the order of the
    // instances. With none, it stays 0xFFFFFFFF.
    uint32_t hash = 0xFFFFFFFFu;
    for (const CInstance* instance : AllInstances())
    {
        hash = CalcCRC(&instance->m_ObjectIndex, int(sizeof instance->m_ObjectIndex), hash);
        hash = CalcCRC(&instance->m_x, int(sizeof instance->m_x), hash);
        hash = CalcCRC(&instance->m_y, int(sizeof instance->m_y), hash);
    }
    return hash;
}

std::string Text(const RValue& value)
{
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
        return Shortest(value.val);
    case VALUE_INT32:
        return std::to_string(INT32_RValue(&value));
    case VALUE_INT64:
        return std::to_string(value.v64);
    case VALUE_BOOL:
        return value.val != 0 ? "true" : "false";
    case VALUE_UNDEFINED:
        return "undefined";
    case VALUE_STRING:
    {
        std::string text = "\"";
        for (const char* at = RValue_Text(&value); at && *at; ++at)
        {
            if (*at == '"' || *at == '\\') text += '\\';
            text += *at;
        }
        return text + "\"";
    }
    default:
        return "<kind " + std::to_string(KIND_RValue(&value)) + ">";
    }
}
} // namespace GameProbe
