// The native-to-script callback queue and the pause event. The queue is the family's own (not a
// script container), guarded by its own lock, so it can be made and filled from any thread
// without racing scripts that make containers on the main thread.
#include "Files/Function/Function_Callbacks.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/RefString.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Function/Function_Quixal.h"
#include "Files/Script/Script_Main.h"

namespace
{
// One queued value, kept as plain data until the main thread makes script values of it.
struct QueuedValue
{
    enum Kind
    {
        Real,
        Text,
        Undefined
    } kind;
    double real;
    std::string text;
};

// A request is a run of values: the script index, the argument count, then the arguments.
std::mutex g_CallbackLock;
std::deque<QueuedValue> g_CallbackQueue;

std::atomic<bool> g_OSPauseEvent{false};

QueuedValue Copied(const RValue& value)
{
    switch (KIND_RValue(&value))
    {
    case VALUE_STRING:
        if (const char* text = RValue_Text(&value)) return {QueuedValue::Text, 0, text};
        return {QueuedValue::Real, 0, {}};
    case VALUE_REAL:
    case VALUE_BOOL:
        return {QueuedValue::Real, value.val, {}};
    case VALUE_INT32:
        return {QueuedValue::Real, double(value.v32), {}};
    case VALUE_INT64:
        return {QueuedValue::Real, double(value.v64), {}};
    default:
        return {QueuedValue::Undefined, 0, {}};
    }
}

// A request taken off the queue; none when the queue is empty.
struct Request
{
    bool valid = false; // false: dropped (a bad head)
    int32_t script = -1;
    std::vector<QueuedValue> arguments;
};

bool TakeRequest(Request* request)
{
    std::lock_guard<std::mutex> lock(g_CallbackLock);
    if (g_CallbackQueue.empty()) return false;
    const QueuedValue head = g_CallbackQueue.front();
    g_CallbackQueue.pop_front();
    int32_t count = 0;
    if (!g_CallbackQueue.empty())
    {
        const QueuedValue& n = g_CallbackQueue.front();
        count = n.kind == QueuedValue::Real && n.real > 0 ? int32_t(n.real) : 0;
        g_CallbackQueue.pop_front();
    }
    request->valid = head.kind == QueuedValue::Real && head.real >= 0;
    request->script = request->valid ? int32_t(head.real) : -1;
    request->arguments.clear();
    for (int32_t i = 0; i < count && !g_CallbackQueue.empty(); ++i)
    {
        request->arguments.push_back(std::move(g_CallbackQueue.front()));
        g_CallbackQueue.pop_front();
    }
    return true;
}

// The script's argument array, released on every way out (the script may replace its slots).
struct Arguments
{
    std::vector<RValue> values;
    explicit Arguments(size_t n) : values(n)
    {
        for (RValue& value : values)
            SetUndefined(&value);
    }
    ~Arguments()
    {
        for (RValue& value : values)
            FREE_RValue(&value);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
};

void Run(const Request& request)
{
    Arguments arguments(request.arguments.size());
    for (size_t i = 0; i < request.arguments.size(); ++i)
    {
        const QueuedValue& queued = request.arguments[i];
        if (queued.kind == QueuedValue::Real)
            SetReal(&arguments.values[i], queued.real);
        else if (queued.kind == QueuedValue::Text)
            QXCreateString(&arguments.values[i], queued.text.c_str());
    }
    DynamicArrayOfRValue array{int32_t(arguments.values.size()), arguments.values.data()};
    OwnedValue result;
    Code_Error_Occured = false;
    Script_Perform(request.script, nullptr, nullptr, array.length, &result.v, &array);
    if (!Code_Error_Occured) return;
    // A stored error: raised as the script's own would be, the text taken literally.
    const char* text = Code_Error_String && Code_Error_String->m_thing ? Code_Error_String->m_thing : "";
    QXError("%s", text);
}
} // namespace

void KSCCallback(int scriptIndex, int argumentCount, RValue* arguments)
{
    if (!arguments || argumentCount < 0) argumentCount = 0;
    std::vector<QueuedValue> copied;
    copied.reserve(size_t(argumentCount) + 2);
    copied.push_back({QueuedValue::Real, double(scriptIndex), {}});
    copied.push_back({QueuedValue::Real, double(argumentCount), {}});
    for (int i = 0; i < argumentCount; ++i)
        copied.push_back(Copied(arguments[i]));
    std::lock_guard<std::mutex> lock(g_CallbackLock);
    for (QueuedValue& value : copied)
        g_CallbackQueue.push_back(std::move(value));
}

void ProcessKSCCallbacks()
{
    Request request;
    while (TakeRequest(&request))
        if (request.valid) Run(request);
}

int KSCCallback_Pending()
{
    std::lock_guard<std::mutex> lock(g_CallbackLock);
    return int(g_CallbackQueue.size());
}

void KSCCallback_Clear()
{
    std::lock_guard<std::mutex> lock(g_CallbackLock);
    g_CallbackQueue.clear();
}

void RaiseOSPauseEvent()
{
    g_OSPauseEventRaised = true;
}

void RaiseOSPauseEvent_Metro(bool paused)
{
    if (paused)
    {
        g_OSPauseEventRaised = true;
        return;
    }
    g_OSPauseEvent = false;
    g_OSPauseEventRaised = false;
    if (!g_bWaitForDebuggerConnect && !DebuggerIsConnected()) Run_Paused = false;
}

void UpdateOSEvents()
{
    if (g_OSPauseEventRaised.exchange(false))
    {
        dbg_csol->Output("Pause event has been registered for this frame\n");
        g_OSPauseEvent = true;
    }
    else if (g_OSPauseEvent.exchange(false))
    {
        dbg_csol->Output("Pause event has been unregistered\n");
    }
}

bool OSPauseEventRegistered()
{
    return g_OSPauseEvent;
}

void ResetOSPauseEvent()
{
    g_OSPauseEventRaised = false;
    g_OSPauseEvent = false;
}

void UpdateQuixalFunctionsM() {}

void QuitQuixalFunctionsM() {}

void InitQuixalConstantsM() {}
