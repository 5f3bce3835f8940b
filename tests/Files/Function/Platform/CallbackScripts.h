#pragma once
// A script table of three test scripts for the callback queue: each appends "<script>(<args>)" to
// the log; script 1 then runs the body a test gives it. The table is the test's own and is taken
// out again afterwards. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"

namespace callbacks
{
inline std::vector<std::string> g_log;
inline std::function<void()> g_body;

inline std::string Describe(int script, int argc, QXRValue** args)
{
    std::string text = std::to_string(script) + "(";
    for (int i = 0; i < argc; ++i)
    {
        if (i) text += ",";
        const RValue* value = args[i];
        if (KIND_RValue(value) == VALUE_STRING)
            text += std::string("\"") + (RValue_Text(value) ? RValue_Text(value) : "") + "\"";
        else if (KIND_RValue(value) == VALUE_REAL)
            text += std::to_string(int64_t(value->val));
        else
            text += "?";
    }
    return text + ")";
}

template <int N> QXRValue& Script(CInstance*, CInstance*, QXRValue& result, int argc, QXRValue** args)
{
    g_log.push_back(Describe(N, argc, args));
    if (N == 1 && g_body) g_body();
    return result;
}

class ScriptTable
{
public:
    ScriptTable()
    {
        m_saved = {Script_Main_number, Script_Main_items};
        for (int i = 0; i < 3; ++i)
        {
            m_scripts[i] = new CScript("test");
            m_scripts[i]->m_pFunc = &m_entries[i];
        }
        Script_Main_items = m_scripts;
        Script_Main_number = 3;
        g_log.clear();
        g_body = nullptr;
    }
    ~ScriptTable()
    {
        for (CScript* script : m_scripts)
        {
            script->m_pFunc = nullptr;
            delete script;
        }
        Script_Main_number = m_saved.first;
        Script_Main_items = m_saved.second;
        g_body = nullptr;
    }
    ScriptTable(const ScriptTable&) = delete;
    ScriptTable& operator=(const ScriptTable&) = delete;

private:
    CompiledCodeEntry m_entries[3] = {{"ksc_Script_zero", Script<0>, nullptr},
                                      {"ksc_Script_one", Script<1>, nullptr},
                                      {"ksc_Script_two", Script<2>, nullptr}};
    CScript* m_scripts[3] = {};
    std::pair<int32_t, CScript**> m_saved;
};
} // namespace callbacks
