#pragma once
// An object world with object types, a running room and a few built-in variable rows, for the
// variable access tests. Rows: instance rows "x" (the instance's x) and "id" (read-only), then
// the global row "room" (a test number).
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Error.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "support/ObjectWorld.h"

inline double g_testRoom = 0;

inline bool GetX(CInstance* self, int32_t, RValue* value)
{
    SetReal(value, self->m_x);
    return true;
}
inline bool SetX(CInstance* self, int32_t, RValue* value)
{
    self->m_x = float(REAL_RValue_Ex(value));
    return true;
}
inline bool GetId(CInstance* self, int32_t, RValue* value)
{
    SetReal(value, self->m_ID);
    return true;
}
inline bool GetRoom(CInstance*, int32_t, RValue* value)
{
    SetReal(value, g_testRoom);
    return true;
}
inline bool SetRoom(CInstance*, int32_t, RValue* value)
{
    g_testRoom = REAL_RValue_Ex(value);
    return true;
}

// A value that releases what it holds.
struct Value
{
    RValue v;
    Value()
    {
        v.v64 = 0;
        v.flags = 0;
        v.kind = VALUE_UNSET;
    }
    explicit Value(double number) : Value() { SetReal(&v, number); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
    uint32_t Kind() const { return KIND_RValue(&v); }
    double Number() const { return KIND_RValue(&v) == VALUE_REAL ? v.val : -999999; }
};

// The message a call raises, or "" when it raises nothing.
template <typename Call> std::string Raised(Call&& call)
{
    try
    {
        call();
    }
    catch (const QXKSCException& e)
    {
        return e.Message() ? e.Message() : "(no text)";
    }
    return "";
}

class VariableWorld : public ObjectWorld
{
protected:
    static constexpr int32_t kRowX = 0, kRowId = 1, kRowRoom = 2;
    static constexpr int32_t kParent = 0, kChild = 1, kLonely = 2;

    void SetUp() override
    {
        ObjectWorld::SetUp();
        g_subFunctionsOption = true;
        Variable_BuiltIn_Add("x", GetX, SetX);
        Variable_BuiltIn_Add("id", GetId, nullptr);
        g_nStartGlobalVariables = builtin_numb;
        Variable_BuiltIn_Add("room", GetRoom, SetRoom);
        Object_Init();
        AddType(kParent, "oParent", -1);
        AddType(kChild, "oChild", kParent);
        AddType(kLonely, "oLonely", -1);
        Run_Room = new CRoom();
    }
    void TearDown() override
    {
        delete Run_Room;
        Run_Room = nullptr;
        g_InstanceChangeArray.Clear();
        g_InstanceActivateDeactive.Clear();
        FINALIZE_Variable_Main();
        g_nStartGlobalVariables = 0;
        g_subFunctionsOption = false;
        ObjectWorld::TearDown();
        FINALIZE_Object_Main();
    }

    static void AddType(int32_t index, const char* name, int32_t parent)
    {
        auto* type = new CObjectVT(index);
        type->SetName(name);
        type->m_ParentIndex = parent;
        type->m_pParent = Object_GetType(parent);
        g_ObjectHash->Insert(uint32_t(index), type);
        ++g_ObjectNumber;
    }

    // A new instance of `objectIndex` in the running room.
    static CInstance* Spawn(int32_t objectIndex, int32_t id)
    {
        auto* instance = new CInstance(0, 0, id, objectIndex, true);
        Run_Room->AddInstance(instance);
        return instance;
    }

    static int32_t Id(const char* name) { return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name); }

    // Stores a number into the object's own variable `name`.
    static void Put(QXObjectBase* object, const char* name, double number)
    {
        Value value(number);
        Variable_SetValue_Direct(object, Id(name), ARRAY_INDEX_NONE, &value.v);
    }

    // The object's own variable `name` as a number, -999999 when it holds none.
    static double Own(QXObjectBase* object, const char* name)
    {
        RValue* cell = object->m_propertyHash ? object->InternalReadQXVar(Id(name)) : nullptr;
        return cell && KIND_RValue(cell) == VALUE_REAL ? cell->val : -999999;
    }
};
