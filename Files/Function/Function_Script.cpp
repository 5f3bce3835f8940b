// Script built-ins: whether a script exists, its name and source text, and running a script or a
// built-in chosen at run time by its function id. The player's state machine runs its state
// script through "script_execute" every step, so that path makes no allocation.
#include <cstdint>

#include "Files/Code/Error.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Script/Script_Main.h"

using namespace Function_Resource;

namespace
{
constexpr const char* kNoScript = "Trying to execute non-existing script.";

// The called script's result, dropped if the script raises before it is handed on.
struct CalledResult
{
    RValue value;
    CalledResult() { SetUndefined(&value); }
    ~CalledResult() { FREE_RValue(&value); }
    CalledResult(const CalledResult&) = delete;
    CalledResult& operator=(const CalledResult&) = delete;

    // Moves the value into `result` (its old content released); strings and arrays keep their
    // single reference, an object is reported to the write barrier as held by the current
    // context.
    void MoveTo(RValue& result)
    {
        FREE_RValue(&result);
        result = value;
        SetUndefined(&value);
        if (KIND_RValue(&result) == VALUE_OBJECT && result.pObj)
            DeterminePotentialRoot(GetContextStackTop(), result.pObj);
    }
};
} // namespace

BUILTIN_ROUTINE(F_ScriptExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Script_Exists(a.Int32(0)));
}

BUILTIN_ROUTINE(F_ScriptGetName)
{
    ArgumentView a(argc, args);
    const RValue& value = a[0];
    if (KIND_RValue(&value) == VALUE_OBJECT && JS_IsCallable_Object(value.pObj))
    {
        // A method or function value: the name its object keeps, if any.
        const char* name = static_cast<const CScriptRef*>(value.pObj)->m_name;
        if (name) ReplaceText(result, name);
        return;
    }
    const int32_t id = a.Int32(0);
    if (id >= FUNCTION_ID_SCRIPT)
        ReplaceText(result, Script_Id_Name(id));
    else if (id >= 0 && id < the_numb)
        ReplaceText(result, the_functions[id].name);
    else
        ReplaceText(result, "<unknown>");
}

BUILTIN_ROUTINE(F_ScriptGetText)
{
    ArgumentView a(argc, args);
    // The slot itself: a script id names no slot here.
    const CScript* script = Script_Data(a.Int32(0));
    if (!script)
    {
        ReplaceText(result, "");
        return;
    }
    char* text = script->GetText();
    ReplaceText(result, text);
    QXFree(text);
}

BUILTIN_ROUTINE(F_ScriptExecute)
{
    if (argc < 1 || !args) return QXError("%s", kNoScript);
    ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const int count = argc - 1;
    RValue* values = args + 1;
    if (id >= 0 && id < FUNCTION_ID_SCRIPT && id < the_numb)
    {
        Function_CallRow(the_functions[id], result, self, other, count, values);
        return;
    }
    if (id < FUNCTION_ID_SCRIPT || !Script_Exists(id)) return QXError("%s", kNoScript);
    // Script_Perform runs the script on its own arguments; the caller's count holds again
    // afterwards, also when the script raises.
    CalledResult called;
    DynamicArrayOfRValue arguments{count, values};
    Script_Perform(id, self, other, count, &called.value, &arguments);
    called.MoveTo(result);
}
