#pragma once
// The dialogs' panels and the in-engine message window: windows the engine draws itself in the
// game window, over the game's frame, centred at half the render size, grey with black text and
// up to three buttons along the bottom.
// - A dialog panel (input, question, message, login; Files/Debug/InputQuery.h) is up while its
//   dialog waits; the game keeps stepping. While it is up it takes key-downs and text (Tab moves
//   between fields, Backspace deletes, Enter answers OK or Yes, Escape Cancel or No), and clicks
//   inside it; key-ups still reach the window's tables.
// - The message window (Message_ShowMessage) is modal: the game pauses and the window runs its
//   own frames until one of its buttons is clicked.
// - The asset-server download panels (below) are shown while the shell fetches the game.
// Without a window neither is shown: dialogs are answered at once and messages return at once.
// Main thread only.
#include <cstdint>
#include <string>

struct HostInput;
class CBackground;
class CSprite;

// Points the dialog and message hooks of the runtime at the panels.
void DialogPanels_Install();
// Whether a panel (or the message window) can be shown: the game window exists.
bool DialogPanels_Available();
// The dialog panel up, if any: its kind (kDialog*), -1 for none.
int32_t DialogPanels_Kind();
// The text of field `field` (0 the first) of the panel that is up.
std::string DialogPanels_Field(int32_t field);
// One input event while a panel is up: true when the panel took it (the window's handlers then
// see nothing of it).
bool DialogPanels_Input(const HostInput& input);
// Draws the panel that is up over the current frame.
void DialogPanels_Draw();
// Takes the panel down without answering (a new run, tests).
void DialogPanels_Reset();

// A window rectangle in render pixels.
struct PanelRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool Holds(int32_t px, int32_t py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};
// Text field `index` of `count` (1 or 2) across the middle of `window`.
PanelRect Panel_Field(const PanelRect& window, int32_t index, int32_t count);
// The window's rectangle for a render size: a quarter in from each side.
PanelRect Panel_Window(int32_t renderWidth, int32_t renderHeight);
// Button `index` of `count` (1 to 3) along the bottom of `window`; with a button sprite of
// `spriteWidth` x `spriteHeight` (0 for none) the buttons take its size.
PanelRect Panel_Button(const PanelRect& window, int32_t index, int32_t count, int32_t spriteWidth = 0,
                       int32_t spriteHeight = 0);

// The message window: shows `message` with the buttons whose texts are not empty (one "OK" when
// all are) and returns 0 when one is clicked. While the game is ending it only logs the message;
// without a window it returns at once.
int32_t Message_ShowMessage(const char* message, const char* button1, const char* button2,
                            const char* button3);
// The message window's text entry: `message` over a field preset to `text`, typed into from the
// keys (letters, digits, space; Backspace or Delete removes the last character), with one "OK"
// button; Enter or the button closes it. Returns the field's text (`text` as given while the game
// is ending or without a window).
std::string Message_GetString(const char* message, const char* text);
void Message_SetBackground(CBackground* background);
void Message_SetButtonSprite(CSprite* sprite);
// Whether the message window is up.
bool Message_Up();
// One frame of the message window: input taken, the window drawn, the frame presented.
void performMessageStep();

// ---- The asset-server download panels ----
// Shown by the download's states (Linux_Runner/Download.h) while the game is fetched, drawn flat
// over the splash (the engine's renderer is not up yet) in the window rectangle above, in the
// dialog panels' look; shown panels show the window. The download panel has a label, a message,
// a progress bar and the buttons "Exit" (the application ends) and "Settings" (the settings
// panel). The settings panel has the asset server's address and port, filled from the
// user defaults, and "OK", which stores them and starts the download again; while it is up it
// takes key-downs and text (Tab, Backspace, Enter for OK), over the download panel. Both take
// the clicks that begin inside them.
void DownloadView_Show();
void DownloadView_Hide();
void DownloadView_SetLabel(const std::string& label);
void DownloadView_SetMessage(const std::string& message);
// Bytes received of `total` (below 1: not known, the bar stays empty).
void DownloadView_SetProgress(int64_t received, int64_t total);
void DownloadSettings_ShowContents();
void DownloadSettings_HideContents();
struct DownloadPanelsState
{
    bool viewVisible = false;
    std::string label, message;
    int64_t received = 0, total = -1;
    bool settingsVisible = false;
    std::string address, port; // the settings panel's fields
};
DownloadPanelsState DownloadPanels_State();
// Draws the panel that is up over a drawable of `width` x `height` pixels (the settings panel
// when both are).
void DownloadPanels_Draw(int32_t width, int32_t height);
// Presents a frame of the panels when they are up, something shown changed and there is a GL
// context.
void DownloadPanels_Frame();
