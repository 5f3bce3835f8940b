#pragma once
// Dialogs: scripts ask for a text, a yes/no answer or a user name and password, or show a
// message. The asynchronous forms queue a dialog and return its id at once; dialogs are shown one
// at a time, oldest first, as panels drawn in the game window (DialogPanelHooks, installed by the
// shell), and each answer arrives as asynchronous event 63 through the request list. The
// synchronous forms run the panel modally. Without a window every dialog is answered at once:
// input (0, ""), question (0, "0"), login cancelled, message (1, "OK"). Main thread only.
#include <cstdint>

#include "Files/IO/HttpRequests.h"

constexpr int32_t kDialogInput = 0, kDialogQuestion = 1, kDialogMessage = 2, kDialogLogin = 3;
constexpr int32_t kDialogEvent = 63;

// A queued dialog: a request record with no URL at the head of the request list.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT
{
    DIALOG_REQ_CONTEXT* nextDialog = nullptr; // the next older dialog
    char* caption = nullptr;                  // engine heap, owned; null for none
    char* message = nullptr;
    char* defaultText = nullptr;
    int32_t kind = kDialogInput;

    // Takes the next id and copies the texts (null stays null).
    DIALOG_REQ_CONTEXT(int32_t kind, const char* caption, const char* message, const char* defaultText);
    ~DIALOG_REQ_CONTEXT() override;

    // Shows the oldest queued dialog; nothing when the queue is empty.
    static void Kick();
};

// The newest queued dialog; the chain runs to the oldest, the one on screen.
extern DIALOG_REQ_CONTEXT* g_pFirstDialog;
// The id of the dialog whose panel is up, -1 for none.
extern int32_t g_idDialog;
// Where the synchronous input form wants its answer (engine heap text), or null.
extern char** g_InputReturnPtr;
// The last answer of a question panel.
extern bool g_QuestionReturn;

namespace InputQuery
{
// The asynchronous forms: the new dialog's id.
int32_t InputAsync(const char* caption, const char* message, const char* defaultText);
int32_t QuestionAsync(const char* caption, const char* text);
int32_t ShowMessageASync(const char* caption, const char* text);
int32_t LoginASync(const char* userName, const char* password);
// Completes the record with id `id`: state complete, status `value`, a copy of `text` as its
// data. No such record: nothing.
void SetResult(int32_t id, int32_t value, const char* text);
// Completes a login record from "<user name>#<password>" with `userNameLength` bytes of user
// name (0 for a cancelled login).
void SetUserNamePassword(int32_t id, int32_t userNameLength, const char* text);
// The synchronous forms: the panel runs modally until answered (the game paused). `*out` gets
// an engine-heap copy of the answer (the caller frees it). Without a window: empty text, false.
bool Input(const char* caption, const char* message, const char* defaultText, char** out);
bool Question(const char* caption, const char* text);
} // namespace InputQuery

// The input panel's answer: completes the pending dialog (status 1 for a text, 0 for none) and
// hands a copy to the synchronous form.
void InputQueryHandleReturn(const char* text);
// The question panel's answer.
void InputQueryQuestionHandleReturn(bool answer);
// The login panel's answers; nothing without a pending dialog.
void InputQueryLoginReturn(const char* userName, const char* password);
void InputQueryLoginCancel();
// The message panel's OK (the error window's sheet form): answers the pending dialog once.
void InputQueryMessageReturn();
// Takes `dialog` out of the queue and shows the next one.
void RemoveDialogAndKick(DIALOG_REQ_CONTEXT* dialog);

// The panels, served by the shell. Default(): no window, so dialogs are answered at once.
struct DialogPanelHooks
{
    // Whether panels can be shown (a window to draw them in).
    bool (*available)();
    // Puts up the panel of `kind` with its texts (borrowed for the call).
    void (*show)(int32_t kind, const char* caption, const char* message, const char* defaultText);
    // Runs the panel that is up until it is answered (the synchronous forms).
    void (*runModal)();
    // Draws the panel that is up, if any, over the game's frame.
    void (*draw)();
    static DialogPanelHooks Default();
};
extern DialogPanelHooks g_DialogPanelHooks;

// Forgets every queued dialog (the records stay on the request list) and any panel state (a new
// run, tests).
void InputQuery_Reset();
