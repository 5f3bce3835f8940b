#pragma once
// The notification and call-result objects of the Steam modules. Main thread only.
#include <cstdint>
#include <string>

#include "Files/Steam/Steam.h"

// A notification object: runs `handler` with the record; call results are not used.
template <typename Record> class SteamNotification : public CCallbackBase
{
public:
    explicit SteamNotification(void (*handler)(const Record&)) : m_handler(handler) {}
    void Run(void* record) override { m_handler(*static_cast<const Record*>(record)); }
    void Run(void* record, bool, SteamAPICall_t) override { Run(record); }
    int GetCallbackSizeBytes() override { return int(sizeof(Record)); }

private:
    void (*m_handler)(const Record&);
};

// Pending one-shot call results, so that shut-down can unregister and free those whose result
// never came.
void Steam_TrackCallResult(CCallbackBase* callback, bool pending);
// Unregisters and frees every pending one-shot call result.
void Steam_CancelCallResults();

// A call-result object: runs `handler` with the record, then, when `once`, deletes itself. `id`
// and `text` carry what the result needs of its call (a request id, a name).
template <typename Record> class SteamCallResult : public CCallbackBase
{
public:
    using Handler = void (*)(const Record& record, bool ioFailure, SteamCallResult& self);
    SteamCallResult(Handler handler, bool once) : m_handler(handler), m_once(once) {}
    ~SteamCallResult() override { Cancel(); }
    void Run(void* record) override { Run(record, false, 0); }
    void Run(void* record, bool ioFailure, SteamAPICall_t) override
    {
        Cancel();
        m_handler(*static_cast<const Record*>(record), ioFailure, *this);
        if (m_once && !m_call) delete this;
    }
    int GetCallbackSizeBytes() override { return int(sizeof(Record)); }
    // Waits for `call`'s result (a registration still pending is dropped first).
    void Set(SteamAPICall_t call)
    {
        Cancel();
        m_call = call;
        Steam_RegisterCallResult(this, call);
        if (m_once) Steam_TrackCallResult(this, true);
    }
    void Cancel()
    {
        if (!m_call) return;
        Steam_UnregisterCallResult(this, m_call);
        if (m_once) Steam_TrackCallResult(this, false);
        m_call = 0;
    }

    int32_t id = 0;
    std::string text;
    int32_t a = 0, b = 0; // small numbers the result needs again (a sort method, a display type)

private:
    Handler m_handler;
    bool m_once;
    SteamAPICall_t m_call = 0;
};
