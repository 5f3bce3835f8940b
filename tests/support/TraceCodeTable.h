#pragma once
// A fake compiled-code table for event tests: every row appends (self id, Current_Object,
// Current_Event_Type, Current_Event_Number, row) to g_trace, then runs the body the test set for
// that row (which may dispatch further events, or throw). Bound for the lifetime of a
// TraceCodeTable, and the record a data-file load binds meanwhile.
#include <functional>
#include <utility>
#include <vector>

#include "Files/Code/CurrentEvent.h"
#include "Files/Code/QXKSC.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Run/GameData.h"

struct TraceEntry
{
    int32_t self; // the self instance's id, -1 for none or a self that is no instance
    int32_t object;
    int32_t type;
    int32_t number;
    int32_t row;
    bool operator==(const TraceEntry&) const = default;
};

constexpr int32_t kTraceRows = 16;

inline std::vector<TraceEntry> g_trace;
inline std::function<void(CInstance* self, CInstance* other)> g_traceBodies[kTraceRows];

template <int32_t Row>
QXRValue& TraceRow(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    // A method may run with a struct as self (a sequence instance): only an instance has an id.
    const bool instance = self && AsObject(self)->m_objectType == OBJECT_KIND_INSTANCE;
    g_trace.push_back(
        {instance ? self->m_ID : -1, Current_Object, Current_Event_Type, Current_Event_Number, Row});
    if (g_traceBodies[Row]) g_traceBodies[Row](self, other);
    return result;
}

class TraceCodeTable
{
public:
    TraceCodeTable() : TraceCodeTable(std::make_integer_sequence<int32_t, kTraceRows>()) {}
    ~TraceCodeTable()
    {
        g_pLLVMVars = m_saved;
        g_pCompiledCodeRecord = m_savedRecord;
        g_trace.clear();
        for (auto& body : g_traceBodies)
            body = nullptr;
    }
    TraceCodeTable(const TraceCodeTable&) = delete;
    // The compiled-code record of the table (for a start-up that fills its own record).
    const SLLVMVars& Record() const { return m_vars; }
    TraceCodeTable& operator=(const TraceCodeTable&) = delete;

private:
    template <int32_t... Rows>
    explicit TraceCodeTable(std::integer_sequence<int32_t, Rows...>)
        : m_rows{{"ksc_Trace", TraceRow<Rows>, nullptr}...}
    {
        m_vars.nCodeEntries = kTraceRows;
        m_vars.pKSCFuncs = m_rows;
        m_saved = g_pLLVMVars;
        g_pLLVMVars = &m_vars;
        // A data-file load binds the record again.
        m_savedRecord = g_pCompiledCodeRecord;
        g_pCompiledCodeRecord = &m_vars;
        g_trace.clear();
    }

    CompiledCodeEntry m_rows[kTraceRows];
    SLLVMVars m_vars{};
    SLLVMVars* m_saved = nullptr;
    SLLVMVars* m_savedRecord = nullptr;
};
