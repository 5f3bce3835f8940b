// The push_ built-ins and the notification queue.
#include "Files/Function/Function_Push.h"

#include "Files/Base/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

// Answers the push_ script functions with fixed values and keeps a linked list of notification
// records. Push_SendEvent builds a record on the engine heap and links it in at the head;
// Push_DispatchEvents detaches the whole list and frees it. Both take the mutex from
// Push_InitQueue before they touch the head pointer, and do their heap work outside the lock.
SPushNotificationEvent* g_pPushHead = nullptr;

namespace
{
BUILTIN_ROUTINE(F_PushLocalNotification)
{
    ReplaceReal(&result, 0);
    dbg_csol->Output("Push notification functionality not supported on this platform\n");
}

// The queries answer -1 without reading their argument.
BUILTIN_ROUTINE(F_PushNoAnswer)
{
    ReplaceReal(&result, -1);
}

void FreeRecords(SPushNotificationEvent* record)
{
    while (record)
    {
        // The link is saved first, because the record that holds it is gone two lines later.
        SPushNotificationEvent* next = record->next;
        QXStrFree(record->text);
        MemoryManager::Free(record);
        record = next;
    }
}

const BuiltinFunctionRow kPushRows[] = {
    {"push_local_notification", F_PushLocalNotification, 4},
    {"push_get_first_local_notification", F_PushNoAnswer, 1},
    {"push_get_next_local_notification", F_PushNoAnswer, 1},
    {"push_cancel_local_notification", F_PushNoAnswer, 1},
    {"push_get_application_badge_number", F_PushNoAnswer, 0},
    {"push_set_application_badge_number", F_PushNoAnswer, 1},
    {nullptr, nullptr, 0},
};
} // namespace

void InitPushFunctions()
{
    init_csol->Output("InitPushFunctions...\n");
    for (const BuiltinFunctionRow* row = kPushRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

Mutex* Push_InitQueue()
{
    // Made on first use by whichever thread comes first; the list starts empty.
    static Mutex* const mutex = new Mutex("PushQMutex");
    return mutex;
}

void Push_SendEvent(bool flag, int32_t type, const char* text)
{
    auto* record = static_cast<SPushNotificationEvent*>(
        MemoryManager::Alloc(sizeof(SPushNotificationEvent), __FILE__, __LINE__, true));
    record->flag = flag ? 1 : 0;
    record->type = type;
    record->text = QXStrDup(text ? text : "");
    dbg_csol->Output("Queue PushEvent: type=%d\n", type);
    MutexLock hold(Push_InitQueue());
    // After sends of type 1 and then type 2 the list runs 2, 1.
    record->next = g_pPushHead;
    g_pPushHead = record;
}

void Push_DispatchEvents()
{
    SPushNotificationEvent* records = nullptr;
    {
        // Detaching the list in one step keeps the lock short; a record sent after this block
        // waits for the next call.
        MutexLock hold(Push_InitQueue());
        records = g_pPushHead;
        g_pPushHead = nullptr;
    }
    FreeRecords(records);
}
