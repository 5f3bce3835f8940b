/*
 * Queues script dialogs as request records, shows them one after another and turns each answer
 * into the map of an asynchronous event. Queue links a record in and Kick puts up the oldest one's
 * panel. The panel's answer function then completes the record named by g_idDialog, and the
 * record's completion callback builds the map, unlinks the record and kicks the next. The
 * synchronous forms use the same panels and answer functions, but set g_idDialog aside and collect
 * the answer through g_InputReturnPtr or g_QuestionReturn. Changes to a record's data are made
 * under the request list's mutex, and panels are shown outside it.
 */
#include "Files/Debug/InputQuery.h"

#include <charconv>
#include <cstring>
#include <string>

#include "Files/Base/TextUtils.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

DIALOG_REQ_CONTEXT* g_pFirstDialog = nullptr;
int32_t g_idDialog = -1;
char** g_InputReturnPtr = nullptr;
bool g_QuestionReturn = false;
DialogPanelHooks g_DialogPanelHooks = DialogPanelHooks::Default();

namespace
{
char* HeapCopy(const char* text)
{
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The text's leading number, as the C library reads it in the "C" locale; 0 for none.
double LeadingNumber(const char* text)
{
    // from_chars skips no white space and accepts no plus sign, so both are stepped over by hand:
    // "  +12.5abc" gives 12.5.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    if (*text == '+') ++text;
    double value = 0;
    // When nothing parses, from_chars leaves `value` untouched, so the 0 set above is the answer.
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// The record with id `id` on the request list; the caller holds "HttpMutex".
HTTP_REQ_CONTEXT* FindRequest(int32_t id)
{
    for (HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
        if (request->m_id == id) return request;
    return nullptr;
}

// Replaces the record's data with `length` bytes of `text` and a terminating zero.
void StoreText(HTTP_REQ_CONTEXT* request, const char* text, size_t length)
{
    // The old data is freed before the copy, so `text` must not point into it. The caller updates
    // the record's capacity and received count.
    MemoryManager::Free(request->m_pBuffer);
    request->m_pBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    std::memcpy(request->m_pBuffer, text, length);
    request->m_pBuffer[length] = 0;
}

// The record's text: its first `received` bytes, cut at the first zero.
std::string ResultText(const HTTP_REQ_CONTEXT* request, int32_t received)
{
    if (!request->m_pBuffer || received <= 0) return "";
    const char* text = reinterpret_cast<const char*>(request->m_pBuffer);
    // Both counts may include the terminating zero: "abc" is stored with 4 received bytes, and
    // strnlen brings that back to 3.
    return std::string(text, strnlen(text, size_t(std::min(received, request->m_capacity))));
}

// The shared end of the completion callbacks. The downcast holds because the DIALOG_REQ_CONTEXT
// constructor is what hands out these callbacks. A negative `map` is passed on as it is, and the
// queue still moves to the next dialog.
int32_t Finish(HTTP_REQ_CONTEXT* request, int32_t map, int32_t* mapOut)
{
    *mapOut = map;
    RemoveDialogAndKick(static_cast<DIALOG_REQ_CONTEXT*>(request));
    return kDialogEvent;
}

// A negative result means no map could be made; callers then skip their entries but still call
// Finish.
int32_t AnswerMap(HTTP_REQ_CONTEXT* request)
{
    const int32_t map = g_AsyncContainerHooks.createMap();
    if (map >= 0) g_AsyncContainerHooks.addRealToMap(map, "id", double(request->m_id));
    return map;
}

// Input and question: "id", "result", "value", "status".
int32_t TextAnswer(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const int32_t map = AnswerMap(request);
    if (map >= 0)
    {
        const std::string text = ResultText(request, request->m_received);
        g_AsyncContainerHooks.addToMap(map, "result", text.c_str());
        g_AsyncContainerHooks.addRealToMap(map, "value", LeadingNumber(text.c_str()));
        g_AsyncContainerHooks.addRealToMap(map, "status", double(request->m_httpStatus));
    }
    return Finish(request, map, mapOut);
}

// The status is a fixed 1, whatever the record holds, since a message has no other answer than OK.
int32_t MessageAnswer(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const int32_t map = AnswerMap(request);
    if (map >= 0) g_AsyncContainerHooks.addRealToMap(map, "status", 1);
    return Finish(request, map, mapOut);
}

// "username" is the first `received` bytes; "password" what follows the separator after them,
// empty when the text holds nothing past the user name.
int32_t LoginAnswer(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const int32_t map = AnswerMap(request);
    if (map >= 0)
    {
        const int32_t length = request->m_received;
        g_AsyncContainerHooks.addToMap(map, "username", ResultText(request, length).c_str());
        std::string password;
        // For "bob#pw" the length is 3 and the capacity 7, so the password starts at byte 4 with
        // at most 3 bytes to scan. A cancelled login has length 0 and capacity 1, fails the test
        // and leaves the password empty.
        if (request->m_pBuffer && length + 1 < request->m_capacity)
        {
            const char* rest = reinterpret_cast<const char*>(request->m_pBuffer) + length + 1;
            password.assign(rest, strnlen(rest, size_t(request->m_capacity - length - 1)));
        }
        g_AsyncContainerHooks.addToMap(map, "password", password.c_str());
        g_AsyncContainerHooks.addRealToMap(map, "status", double(request->m_httpStatus));
    }
    return Finish(request, map, mapOut);
}

// Input and question share the default, as both answer with a text and a status.
HttpCompletionCallback CompletionOf(int32_t kind)
{
    switch (kind)
    {
    case kDialogMessage:
        return MessageAnswer;
    case kDialogLogin:
        return LoginAnswer;
    default:
        return TextAnswer;
    }
}

int32_t Queue(int32_t kind, const char* caption, const char* message, const char* defaultText)
{
    int32_t id;
    bool wasEmpty;
    {
        // Building and linking the record happen under one lock, and the id is copied out before
        // it is released.
        MutexLock lock(HttpMutex_Get());
        auto* dialog = new DIALOG_REQ_CONTEXT(kind, caption, message, defaultText);
        dialog->nextDialog = g_pFirstDialog;
        wasEmpty = g_pFirstDialog == nullptr;
        g_pFirstDialog = dialog;
        id = dialog->m_id;
    }
    // Only a dialog that finds the queue empty shows itself; later ones wait for
    // RemoveDialogAndKick. This runs after the lock is released because, without a window, Kick
    // goes straight on to SetResult, which takes the same mutex.
    if (wasEmpty) DIALOG_REQ_CONTEXT::Kick();
    return id;
}

// Without a window a shown dialog is answered at once.
void AnswerWithoutWindow(int32_t kind)
{
    switch (kind)
    {
    case kDialogInput:
        InputQueryHandleReturn("");
        return;
    case kDialogQuestion:
        InputQueryQuestionHandleReturn(false);
        return;
    case kDialogMessage:
        InputQueryMessageReturn();
        return;
    default:
        InputQueryLoginCancel();
        return;
    }
}

// Shows a panel: the message and login panels through the message hooks, which the shell points
// at its panels; the others directly.
void ShowPanel(int32_t kind, const char* caption, const char* message, const char* defaultText, int32_t id)
{
    // Set before the window test, because the answer functions called from AnswerWithoutWindow
    // complete the record this id names.
    g_idDialog = id;
    if (!g_DialogPanelHooks.available())
    {
        AnswerWithoutWindow(kind);
        return;
    }
    if (kind == kDialogMessage)
        showMessage(caption, message, id);
    else if (kind == kDialogLogin)
        loginDialogAsync(caption, message, id);
    else
        g_DialogPanelHooks.show(kind, caption, message, defaultText);
}
} // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t dialogKind, const char* captionText, const char* messageText,
                                       const char* defaultValue)
    : HTTP_REQ_CONTEXT(nullptr, CompletionOf(dialogKind), nullptr, nullptr, false),
      caption(HeapCopy(captionText)), message(HeapCopy(messageText)), defaultText(HeapCopy(defaultValue)),
      kind(dialogKind)
{
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    // A record freed undelivered (at shut-down) leaves the queue with it.
    DIALOG_REQ_CONTEXT** link = &g_pFirstDialog;
    // `link` is the pointer that leads to each record, so the head needs no special case. A record
    // already taken out by RemoveDialogAndKick is not found, and the queue stays as it is.
    while (*link && *link != this)
        link = &(*link)->nextDialog;
    if (*link) *link = nextDialog;
    // A panel still up for this record must not answer an id that is gone.
    if (g_idDialog == m_id) g_idDialog = -1;
    MemoryManager::Free(caption);
    MemoryManager::Free(message);
    MemoryManager::Free(defaultText);
}

void DIALOG_REQ_CONTEXT::Kick()
{
    // New dialogs go in at the head, so the oldest is at the tail. It stays queued while its panel
    // is up, which lets Input and Question show it again through another Kick.
    DIALOG_REQ_CONTEXT* oldest = g_pFirstDialog;
    if (!oldest) return;
    while (oldest->nextDialog)
        oldest = oldest->nextDialog;
    ShowPanel(oldest->kind, oldest->caption, oldest->message, oldest->defaultText, oldest->m_id);
}

DialogPanelHooks DialogPanelHooks::Default()
{
    DialogPanelHooks hooks;
    // The remaining hooks are empty functions rather than null, so they can be called without a
    // test.
    hooks.available = [] { return false; };
    hooks.show = [](int32_t, const char*, const char*, const char*) {};
    hooks.runModal = [] {};
    hooks.draw = [] {};
    return hooks;
}

int32_t InputQuery::InputAsync(const char* caption, const char* message, const char* defaultText)
{
    return Queue(kDialogInput, caption, message, defaultText);
}

int32_t InputQuery::QuestionAsync(const char* caption, const char* text)
{
    return Queue(kDialogQuestion, caption, text, nullptr);
}

int32_t InputQuery::ShowMessageASync(const char* caption, const char* text)
{
    return Queue(kDialogMessage, caption, text, nullptr);
}

int32_t InputQuery::LoginASync(const char* userName, const char* password)
{
    // The user name and password travel in the caption and message slots, which ShowPanel hands to
    // loginDialogAsync.
    return Queue(kDialogLogin, userName, password, nullptr);
}

namespace
{
// Completes record `id` with a copy of `text` and status `status`; the record, or null when there
// is none. The caller holds "HttpMutex".
HTTP_REQ_CONTEXT* Complete(int32_t id, const char* text, int32_t status)
{
    HTTP_REQ_CONTEXT* request = FindRequest(id);
    if (!request) return nullptr;
    const size_t length = text ? std::strlen(text) : 0;
    StoreText(request, text ? text : "", length);
    request->m_state = HTTP_STATE_COMPLETE;
    request->m_httpStatus = status;
    // Both counts include the terminating zero: "yes" gives 4.
    request->m_capacity = request->m_received = int32_t(length + 1);
    return request;
}
} // namespace

void InputQuery::SetResult(int32_t id, int32_t value, const char* text)
{
    MutexLock lock(HttpMutex_Get());
    Complete(id, text, value);
}

void InputQuery::SetUserNamePassword(int32_t id, int32_t userNameLength, const char* text)
{
    MutexLock lock(HttpMutex_Get());
    HTTP_REQ_CONTEXT* request = Complete(id, text, userNameLength);
    if (!request) return;
    // Narrowed from the whole text to the user name, which tells LoginAnswer where to split.
    request->m_received = userNameLength;
    // Holds only when the separator lies inside the text. For "bob#pw" the length 3 is below 6, so
    // the '#' at byte 3 becomes a zero and the status becomes 4, the offset of the password. A
    // length of 0 keeps status 0.
    if (userNameLength > 0 && userNameLength < request->m_capacity - 1)
    {
        request->m_pBuffer[userNameLength] = 0;
        request->m_httpStatus = userNameLength + 1;
    }
}

bool InputQuery::Input(const char* caption, const char* message, const char* defaultText, char** out)
{
    if (!g_DialogPanelHooks.available())
    {
        // The caller gets text to free here too, although the result is false.
        if (out) *out = HeapCopy("");
        return false;
    }
    // Filled before the panel runs, since InputQueryHandleReturn frees the old `*out` when it
    // stores the answer. A panel that ends without an answer leaves the default text.
    if (out) *out = HeapCopy(defaultText ? defaultText : "");
    // One panel at a time: a waiting dialog's panel comes back once this one is answered.
    const int32_t waiting = g_idDialog;
    // With the id cleared, the modal answer cannot complete the waiting asynchronous dialog. The
    // Kick below sets the id again.
    g_idDialog = -1;
    g_InputReturnPtr = out;
    g_DialogPanelHooks.show(kDialogInput, caption, message, defaultText);
    g_DialogPanelHooks.runModal();
    // Cleared so that a later asynchronous answer does not write through the caller's pointer.
    g_InputReturnPtr = nullptr;
    if (waiting >= 0) DIALOG_REQ_CONTEXT::Kick();
    return true;
}

bool InputQuery::Question(const char* caption, const char* text)
{
    if (!g_DialogPanelHooks.available()) return false;
    // A panel that ends without an answer counts as no.
    g_QuestionReturn = false;
    const int32_t waiting = g_idDialog;
    g_idDialog = -1;
    g_DialogPanelHooks.show(kDialogQuestion, caption, text, nullptr);
    g_DialogPanelHooks.runModal();
    if (waiting >= 0) DIALOG_REQ_CONTEXT::Kick();
    return g_QuestionReturn;
}

void InputQueryHandleReturn(const char* text)
{
    text = text ? text : "";
    if (g_idDialog >= 0)
    {
        InputQuery::SetResult(g_idDialog, *text ? 1 : 0, text);
        g_idDialog = -1;
    }
    if (g_InputReturnPtr)
    {
        // Frees the text Input put there, so `text` must not point into it.
        MemoryManager::Free(*g_InputReturnPtr);
        *g_InputReturnPtr = HeapCopy(text);
    }
}

void InputQueryQuestionHandleReturn(bool answer)
{
    if (g_idDialog >= 0)
    {
        // The answer is stored as text too, so TextAnswer can read "value" from it as 1 or 0.
        InputQuery::SetResult(g_idDialog, answer ? 1 : 0, answer ? "1" : "0");
        g_idDialog = -1;
    }
    g_QuestionReturn = answer;
}

void InputQueryLoginReturn(const char* userName, const char* password)
{
    if (g_idDialog < 0) return;
    const std::string text = std::string(userName ? userName : "") + "#" + (password ? password : "");
    // The length is passed separately, so a '#' inside the user name does not move the split:
    // "a#b" with password "c" is still cut after 3 bytes.
    InputQuery::SetUserNamePassword(g_idDialog, int32_t(std::strlen(userName ? userName : "")), text.c_str());
    g_idDialog = -1;
}

void InputQueryLoginCancel()
{
    if (g_idDialog < 0) return;
    InputQuery::SetUserNamePassword(g_idDialog, 0, "");
    g_idDialog = -1;
}

void InputQueryMessageReturn()
{
    if (g_idDialog < 0) return;
    InputQuery::SetResult(g_idDialog, 1, "OK");
    g_idDialog = -1;
}

void RemoveDialogAndKick(DIALOG_REQ_CONTEXT* dialog)
{
    {
        MutexLock lock(HttpMutex_Get());
        DIALOG_REQ_CONTEXT** link = &g_pFirstDialog;
        // Matches by id. A dialog no longer queued, as after InputQuery_Reset, unlinks nothing,
        // and the oldest remaining one is still shown.
        while (*link && (*link)->m_id != dialog->m_id)
            link = &(*link)->nextDialog;
        if (*link) *link = (*link)->nextDialog;
    }
    DIALOG_REQ_CONTEXT::Kick();
}

void InputQuery_Reset()
{
    g_pFirstDialog = nullptr;
    g_idDialog = -1;
    g_InputReturnPtr = nullptr;
    g_QuestionReturn = false;
}
