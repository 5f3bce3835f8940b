/*
 * Shows dialogs inside the game's own window and feeds their answers back to the engine. Three
 * groups of state live here: the dialog panel, the message window, and the download view with its
 * settings. Host events reach the dialog and download panels through DialogPanels_Input, while the
 * message window samples the global mouse buttons and key edges once per frame. The dialog panel
 * and the message window can each run a modal loop that pumps events, presents a frame and waits;
 * the download panels are repainted from DownloadPanels_Frame when something changed. Drawing and
 * hit testing compute their rectangles with the same functions, so what is seen is what is
 * clicked.
 */
#include "Linux_Runner/DialogPanels.h"

#include <algorithm>
#include <string>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/IO/IO_View.h"
#include "Files/Base/RunFlags.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Runner.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Linux_Runner/Download.h"
#include "Linux_Runner/GLPanel.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Shell.h"
#include "Linux_Runner/ViewInput.h"

namespace
{
// The height applies to buttons without a sprite; the gap is the space between a button's bottom
// and the window's bottom edge.
constexpr int32_t kButtonHeight = 20, kButtonGap = 20;
constexpr int32_t kFieldHeight = 20, kFieldInset = 40;
constexpr int32_t kMessageInsetX = 30, kMessageInsetY = 50;
// Limits in bytes, applied only when drawing; the stored strings keep their full length.
constexpr size_t kMessageBytes = 250, kButtonBytes = 100;
// Counted in UTF-8 characters, so a field may hold more bytes than this.
constexpr int32_t kFieldCharacters = 1024;
// Key position codes (Host.h).
constexpr int32_t kReturn = 36, kEnter = 76, kEscape = 53, kTab = 48, kBackspace = 51;
// The message window's modes, and the engine key codes its text entry reads from the key edges.
constexpr int32_t kMessageButtons = 0, kMessageTextEntry = 1;
constexpr int32_t kKeyEnter = 13, kKeyDelete = 46, kKeyBackspace = 8, kKeySpace = 32;
// The text-entry caret shows one frame in three.
constexpr int32_t kCaretFrames = 3;

// ---- The message window ------------------------------------------------------------------------

struct MessageButton
{
    // Left button state of the previous frame, recorded for each shown button wherever the pointer
    // was; the pointer's place is tested only on release.
    bool bMouseWasDownOver = false;
    std::string text;
};

struct MessageWindow
{
    // RunMessageWindow loops while this is true, so clearing it is how any handler ends the
    // window.
    bool bIsInMessageMode = false;
    int32_t messageMode = 0;
    int32_t positionX = 0, positionY = 0, width = 0, height = 0;
    // Borrowed, like buttonSprite: nothing here frees either, and both outlive the single window
    // because RunMessageWindow carries them over its reset.
    CBackground* backgroundTexture = nullptr;
    std::string message;
    std::string getStringText;
    CSprite* buttonSprite = nullptr;
    // A slot with empty text is not shown and takes no room in the row.
    MessageButton button[3];
    int32_t nButtonHit = 0;
    int32_t frames = 0; // frames drawn, for the caret's blink
};
MessageWindow s_window;

// ---- The dialog panel --------------------------------------------------------------------------

struct Panel
{
    // Below 0 means no panel is up; drawing, input and the modal loop all test this.
    int32_t kind = -1;
    std::string caption, message;
    // An input dialog uses the first entry only; a login keeps the user name in the first and the
    // password in the second.
    std::string fields[2];
    int32_t focus = 0;
    bool pressed = false; // the left button went down inside the panel
};
Panel s_panel;

int32_t FieldCount(int32_t kind)
{
    return kind == kDialogInput ? 1 : kind == kDialogLogin ? 2 : 0;
}

int32_t ButtonCount(int32_t kind)
{
    return kind == kDialogMessage ? 1 : 2;
}

// Index 0 is the confirming answer for every kind, and Answer relies on that order.
const char* ButtonText(int32_t kind, int32_t index)
{
    if (kind == kDialogQuestion) return index == 0 ? "Yes" : "No";
    return index == 0 ? "OK" : "Cancel";
}

// Worked out anew from the device size at each use, so a resize moves the picture and the
// clickable areas together.
PanelRect Window()
{
    return Panel_Window(g_DeviceWidth, g_DeviceHeight);
}

PanelRect Field(const PanelRect& window, int32_t kind, int32_t index)
{
    return Panel_Field(window, index, FieldCount(kind));
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: only C3 counts,
// giving 1.
size_t Utf8Length(const std::string& text)
{
    return size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Pops continuation bytes until a lead byte has gone too. "aé" loses A9, then C3, and stops at
// "a"; an empty string stays empty.
void DropLastCharacter(std::string& text)
{
    while (!text.empty())
    {
        const bool lead = (uint8_t(text.back()) & 0xC0) != 0x80;
        text.pop_back();
        if (lead) return;
    }
}

// At most `bytes` bytes of `text`, cut at a character boundary.
std::string Leading(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    // text[bytes] is the first byte to be cut off; if it continues a character, the cut moves back
    // to that character's start. "aé" limited to 2 bytes sees A9, steps back to C3 and yields "a".
    while (bytes > 0 && (uint8_t(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

// Answers the panel's dialog with button `index` and takes the panel down.
void Answer(int32_t index)
{
    // The panel is copied and cleared before the handler is called: the handler finds no panel up,
    // and one it opens itself is not wiped afterwards.
    const Panel panel = s_panel;
    s_panel = Panel{};
    switch (panel.kind)
    {
    case kDialogInput:
        // Cancel is reported as an empty string, the same as confirming an empty field.
        InputQueryHandleReturn(index == 0 ? panel.fields[0].c_str() : "");
        return;
    case kDialogQuestion:
        InputQueryQuestionHandleReturn(index == 0);
        return;
    case kDialogMessage:
        InputQueryMessageReturn();
        return;
    case kDialogLogin:
        if (index == 0)
            InputQueryLoginReturn(panel.fields[0].c_str(), panel.fields[1].c_str());
        else
            InputQueryLoginCancel();
        return;
    default:
        return;
    }
}

// Escape takes the last button: Cancel or No where there are two, and OK for a message, which has
// just one. Tab wraps around the fields; with a single field the focus stays at 0.
void KeyDown(int32_t key)
{
    const int32_t fields = FieldCount(s_panel.kind);
    if (key == kReturn || key == kEnter)
        Answer(0);
    else if (key == kEscape)
        Answer(ButtonCount(s_panel.kind) - 1);
    else if (key == kTab && fields > 0)
        s_panel.focus = (s_panel.focus + 1) % fields;
    else if (key == kBackspace && fields > 0)
        DropLastCharacter(s_panel.fields[s_panel.focus]);
}

// Adds typed text to `field`: one whole character at a time, control characters left out, at
// most kFieldCharacters.
void AppendTyped(std::string& field, const char* text)
{
    for (const char* at = text; *at;)
    {
        // One whole character at a time, control characters left out.
        size_t length = 1;
        // Stops at the terminator as well, since a zero byte is not a continuation byte.
        while (at[length] && (uint8_t(at[length]) & 0xC0) == 0x80)
            ++length;
        // The length is measured again for each character, so a long piece of text is taken up to
        // the limit and the rest is skipped.
        if (uint8_t(*at) >= 0x20 && *at != 0x7F && Utf8Length(field) < size_t(kFieldCharacters))
            field.append(at, length);
        at += length;
    }
}

void TypeText(const char* text)
{
    // Kinds without fields ignore text, which would otherwise collect unseen in the first field.
    if (FieldCount(s_panel.kind) == 0) return;
    AppendTyped(s_panel.fields[s_panel.focus], text);
}

// ---- Drawing ------------------------------------------------------------------------------------

void Fill(const PanelRect& rect, int32_t r, int32_t g, int32_t b)
{
    GR_Draw_Set_Color3(r, g, b);
    QXKSC_draw_rectangle(float(rect.x), float(rect.y), float(rect.x + rect.width),
                         float(rect.y + rect.height), false);
}

struct ButtonColour
{
    uint8_t r, g, b;
};
// A button's fill: light blue under the pointer, light grey pressed there, dark grey otherwise.
ButtonColour ButtonFill(bool inside, bool pressed)
{
    // A pressed button turns grey only while the pointer is on it; dragging off gives the dark
    // fill back, showing that a release there does not click.
    if (inside && !pressed) return {192, 192, 255};
    if (inside) return {192, 192, 192};
    return {64, 64, 64};
}

void Outline(const PanelRect& rect)
{
    GR_Draw_Set_Color3(0, 0, 0);
    QXKSC_draw_rectangle(float(rect.x), float(rect.y), float(rect.x + rect.width),
                         float(rect.y + rect.height), true);
}

// Black text centred on `centreX` from `top`.
void CentredText(const std::string& text, int32_t centreX, int32_t top, int32_t separation, int32_t width)
{
    // Centres by measuring the text and starting half its width to the left. This needs the left
    // alignment that DrawState sets; with a centred alignment the offset would count twice.
    GR_Draw_Set_Color3(0, 0, 0);
    const int32_t textWidth = GR_Text_Width(text.c_str(), separation, width);
    GR_Text_Draw(float(centreX - textWidth / 2), float(top), text.c_str(), separation, width);
}

// The plain grey fill covers both cases, no background given and a background that fails to draw.
void Background(const PanelRect& rect, const CBackground* background)
{
    if (background && background->DrawStretched(float(rect.x), float(rect.y), float(rect.width),
                                                float(rect.height), 0xFFFFFF, 1.0f))
        return;
    Fill(rect, 128, 128, 128);
}

void DrawButton(const PanelRect& rect, const std::string& text, bool inside, bool pressed, CSprite* sprite)
{
    if (sprite)
    {
        // Frame 0 is the resting look, 1 the pointer over the button, 2 pressed under the pointer.
        // A sprite with fewer frames falls back to 0, so a single picture serves all states.
        int32_t frame = pressed ? (inside ? 2 : 0) : (inside ? 1 : 0);
        if (frame >= sprite->m_numFrames) frame = 0;
        sprite->DrawStretched(frame, float(rect.x), float(rect.y), float(rect.width), float(rect.height),
                              0xFFFFFF, 1.0f);
    }
    else
    {
        const ButtonColour fill = ButtonFill(inside, pressed);
        Fill(rect, fill.r, fill.g, fill.b);
        Outline(rect);
    }
    CentredText(Leading(text, kButtonBytes), rect.x + rect.width / 2, rect.y, 10, rect.width);
}

// The drawing state the panels change, put back afterwards.
class DrawState
{
public:
    // Saves the state in the initializer list, before the body changes it. Left and top alignment
    // let the panels place text by its upper left corner.
    DrawState()
        : m_colour(GR_Draw_Get_Color()), m_alpha(GR_Draw_Get_Alpha()), m_halign(GR_Text_Get_HAlign()),
          m_valign(GR_Text_Get_VAlign())
    {
        GraphicsPerf::BeginDebugDraw();
        GR_Text_Set_HAlign(0);
        GR_Text_Set_VAlign(0);
        GR_Draw_Set_Color4(0, 0, 0, 1.0f);
    }
    ~DrawState()
    {
        GR_Text_Set_HAlign(m_halign);
        GR_Text_Set_VAlign(m_valign);
        QXKSC_draw_set_colour(m_colour);
        QXKSC_draw_set_alpha(m_alpha);
        GraphicsPerf::EndDebugDraw();
    }
    // A copy would restore the state and end the debug draw a second time.
    DrawState(const DrawState&) = delete;
    DrawState& operator=(const DrawState&) = delete;

private:
    uint32_t m_colour;
    float m_alpha;
    int32_t m_halign, m_valign;
};

void DrawPanel()
{
    if (s_panel.kind < 0) return;
    DrawState state;
    const PanelRect window = Window();
    Background(window, nullptr);
    const PanelRect inset = {window.x + kMessageInsetX, window.y + kMessageInsetY,
                             window.width - 2 * kMessageInsetX, window.height - 2 * kMessageInsetY};
    // A message has no title bar, so its caption becomes the first line of the text.
    std::string text =
        s_panel.kind == kDialogMessage ? s_panel.caption + "\n" + s_panel.message : s_panel.message;
    // For a login the message string holds the password and the caption the user name (see
    // ShowPanel), so neither may be drawn as text here.
    if (s_panel.kind != kDialogLogin)
        CentredText(Leading(text, kMessageBytes), inset.x + inset.width / 2, inset.y, 20, inset.width);
    for (int32_t i = 0; i < FieldCount(s_panel.kind); ++i)
    {
        const PanelRect field = Field(window, s_panel.kind, i);
        Fill(field, 192, 192, 192);
        if (i == s_panel.focus) Outline(field);
        // The password shows one '*' per character.
        const std::string shown = s_panel.kind == kDialogLogin && i == 1
                                      ? std::string(Utf8Length(s_panel.fields[1]), '*')
                                      : s_panel.fields[i];
        GR_Draw_Set_Color3(0, 0, 0);
        GR_Text_Draw(float(field.x + 2), float(field.y + 2), shown.c_str(), kFieldHeight, field.width - 4);
    }
    const int32_t count = ButtonCount(s_panel.kind);
    // Both conditions count: a button held since before the pointer entered the panel does not
    // make its buttons look pressed.
    const bool held = (g_DoMouseButton & 1) != 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const PanelRect button = Panel_Button(window, i, count);
        DrawButton(button, ButtonText(s_panel.kind, i), button.Holds(g_MouseX, g_MouseY),
                   held && s_panel.pressed, nullptr);
    }
}

// ---- The modal loops -----------------------------------------------------------------------------

// Hands waiting host input to the window's handlers (and so to a panel that is up); a request to
// close or quit answers `onClose`. With `oneEdge` it stops after a mouse button's edge or a key
// going down, so a window that samples the buttons and key edges once a frame sees a quick click's
// press and its release, and typed keys in their order.
void PumpEvents(void (*onClose)(), bool oneEdge)
{
    // onClose is a plain function pointer, so the callers' lambdas capture nothing and work on the
    // static state.
    HostEvent event;
    while (Host_PollEvent(&event))
    {
        // A close request does not end the pumping; later events in the queue are still handled,
        // after the dialog has been answered.
        if (event.kind == HostEventKind::Close || event.kind == HostEventKind::Quit) onClose();
        if (event.kind != HostEventKind::Input) continue;
        // Even the event that ends a oneEdge pump is handed on first, so nothing is lost; the
        // remaining events wait for the next frame.
        ViewInput_Handle(event.input);
        const HostInputKind kind = event.input.kind;
        if (oneEdge && (kind == HostInputKind::ButtonDown || kind == HostInputKind::ButtonUp ||
                        kind == HostInputKind::KeyDown))
            return;
    }
}

// One frame of its own: `draw` over a fresh frame, presented.
void OwnFrame(void (*draw)())
{
    updateEvents();
    // Without a context nothing is drawn, yet the caller's loop keeps running and can still be
    // closed by input.
    if (!GLView_ContextCreated()) return;
    beginRender(false);
    GR_D3D_Start_Frame();
    draw();
    GR_D3D_Finish_Frame(true);
    endRender(true);
}

void RunPanelModally()
{
    // The earlier pause state is put back at the end, so a dialog opened in a paused game leaves
    // it paused.
    const bool paused = Run_Paused;
    Run_Paused = true;
    while (s_panel.kind >= 0)
    {
        // A request to close the window counts as the last button, as Escape does.
        PumpEvents([] { Answer(ButtonCount(s_panel.kind) - 1); }, false);
        // Input just pumped may have answered the panel, so this is tested before drawing a frame
        // for it.
        if (s_panel.kind < 0 || !Host_HasWindow()) break;
        OwnFrame(DrawPanel);
        Host_WaitEvent(10);
    }
    // Reached with a panel still up only when the host window has gone; answering then keeps the
    // request from staying open. An already answered panel has kind -1 and is not answered twice.
    if (s_panel.kind >= 0) Answer(ButtonCount(s_panel.kind) - 1);
    Run_Paused = paused;
}

void ShowPanel(int32_t kind, const char* caption, const char* message, const char* defaultText)
{
    // Replaces whatever panel was up without answering it, and starts with no text, focus 0 and no
    // press pending.
    s_panel = Panel{};
    s_panel.kind = kind;
    s_panel.caption = caption ? caption : "";
    s_panel.message = message ? message : "";
    if (kind == kDialogInput) s_panel.fields[0] = defaultText ? defaultText : "";
    // A login reuses the two text parameters: the caption carries the user name and the message
    // the password, both offered as editable defaults.
    if (kind == kDialogLogin)
    {
        s_panel.fields[0] = s_panel.caption;
        s_panel.fields[1] = s_panel.message;
    }
}

// The message window's buttons with text, in order.
int32_t ShownButtons(int32_t shown[3])
{
    // Maps places in the row to button slots. With texts "A", "" and "B", shown becomes 0, 2 and
    // the count is 2, so the row closes up over the empty slot.
    int32_t count = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (!s_window.button[i].text.empty()) shown[count++] = i;
    return count;
}

// Button `index` of the message window's `count` shown buttons; text entry's single button is
// centred at three quarters of the width, beside the field.
PanelRect MessageButtonRect(const PanelRect& window, int32_t index, int32_t count)
{
    // A size of 0 makes Panel_Button use its own measures; with a sprite the button has the
    // sprite's size.
    const CSprite* sprite = s_window.buttonSprite;
    PanelRect rect =
        Panel_Button(window, index, count, sprite ? sprite->m_width : 0, sprite ? sprite->m_height : 0);
    // In a window 400 wide the centre moves from 200 to 300.
    if (s_window.messageMode == kMessageTextEntry && count == 1) rect.x += window.width / 4;
    return rect;
}

void DrawMessageWindow()
{
    // Scoped to the whole function, so the engine's colour, alpha and alignment return when the
    // last button is drawn.
    DrawState state;
    const PanelRect window = Window();
    Background(window, s_window.backgroundTexture);
    const PanelRect inset = {window.x + kMessageInsetX, window.y + kMessageInsetY,
                             window.width - 2 * kMessageInsetX, window.height - 2 * kMessageInsetY};
    CentredText(Leading(s_window.message, kMessageBytes), inset.x + inset.width / 2, inset.y, 20,
                inset.width);
    if (s_window.messageMode == kMessageTextEntry)
    {
        const PanelRect field = Field(window, kDialogInput, 0);
        Fill(field, 192, 192, 192);
        GR_Draw_Set_Color3(0, 0, 0);
        const char* text = s_window.getStringText.c_str();
        GR_Text_Draw(float(field.x + 2), float(field.y + 2), text, kFieldHeight, field.width - 4);
        if (s_window.frames % kCaretFrames == 0)
        {
            // The caret stands right after the drawn text: the same 2 pixel margin plus the text's
            // measured width.
            const int32_t caretX = field.x + 2 + GR_Text_Width(text, kFieldHeight, field.width - 4);
            Fill({caretX, field.y + 2, 2, field.height - 4}, 0, 0, 0);
        }
    }
    ++s_window.frames;
    int32_t shown[3];
    const int32_t count = ShownButtons(shown);
    const bool pressed = (g_DoMouseButton & 1) != 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const PanelRect rect = MessageButtonRect(window, i, count);
        DrawButton(rect, s_window.button[shown[i]].text, rect.Holds(g_MouseX, g_MouseY), pressed,
                   s_window.buttonSprite);
    }
}

void CloseMessageWindow()
{
    // Ends the loop in RunMessageWindow at its next test; the typed text stays in s_window for
    // Message_GetString to return.
    s_window.bIsInMessageMode = false;
    Run_Paused = false;
    clearKeys();
}

// Text entry's keys, taken from the window's key edges (the engine's copy, which would empty them,
// does not run while the window is up): letters, digits and space type their character, Backspace
// and Delete remove the last one, Enter closes the window.
void MessageKeys()
{
    if (s_window.messageMode != kMessageTextEntry) return;
    // Codes are visited in ascending order, not in the order typed. PumpEvents stops after each
    // key-down so that a frame normally holds one edge and the typed order survives.
    for (int32_t key = 0; key < kKeyCodes; ++key)
    {
        if (!g_mac_keysDownEdge[key]) continue;
        // Consumed at once; an edge left set would type its character again on the next frame.
        g_mac_keysDownEdge[key] = 0;
        std::string& text = s_window.getStringText;
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == kKeySpace)
        {
            // The code itself is the character, so letters arrive as capitals.
            if (Utf8Length(text) < size_t(kFieldCharacters)) text.push_back(char(key));
        }
        else if (key == kKeyDelete || key == kKeyBackspace)
            DropLastCharacter(text);
        else if (key == kKeyEnter)
        {
            CloseMessageWindow();
            // Edges of higher codes are not read once the window has closed.
            return;
        }
    }
}

// The message window's clicks: a button is clicked when the left button was down in the last
// frame, is up now and the pointer is inside it.
void MessageClicks()
{
    const PanelRect window = Window();
    int32_t shown[3];
    const int32_t count = ShownButtons(shown);
    const bool pressed = (g_DoMouseButton & 1) != 0;
    bool clicked = false;
    for (int32_t i = 0; i < count; ++i)
    {
        MessageButton& button = s_window.button[shown[i]];
        const PanelRect rect = MessageButtonRect(window, i, count);
        // Compares with the previous frame, so it has to come before the line that stores the
        // present state.
        if (!pressed && button.bMouseWasDownOver && rect.Holds(g_MouseX, g_MouseY)) clicked = true;
        button.bMouseWasDownOver = pressed;
    }
    // Closed after the loop, so every shown button has its state recorded first.
    if (clicked) CloseMessageWindow();
}

// Opens the message window in `mode` and runs it until it closes.
void RunMessageWindow(int32_t mode, const char* message, const char* const buttons[3], const char* text)
{
    // The background and the sprite are set by separate calls before the window opens, so they
    // have to survive the reset below.
    CBackground* background = s_window.backgroundTexture;
    CSprite* sprite = s_window.buttonSprite;
    s_window = MessageWindow{};
    s_window.backgroundTexture = background;
    s_window.buttonSprite = sprite;
    s_window.message = message ? message : "";
    s_window.getStringText = text ? text : "";
    for (int32_t i = 0; i < 3; ++i)
        s_window.button[i].text = buttons[i] ? buttons[i] : "";
    int32_t shown[3];
    // With no button text at all, one OK button appears, so there is something to click to close
    // the window.
    if (ShownButtons(shown) == 0) s_window.button[0].text = "OK";
    s_window.messageMode = mode;
    s_window.bIsInMessageMode = true;
    Run_Paused = true;
    while (s_window.bIsInMessageMode)
    {
        // One edge per pass: a press and release arriving together are spread over two frames,
        // which MessageClicks needs to see the button down and then up.
        PumpEvents([] { s_window.bIsInMessageMode = false; }, true);
        // Without a host window no click could ever arrive, so the loop ends by itself.
        if (!Host_HasWindow()) s_window.bIsInMessageMode = false;
        if (!s_window.bIsInMessageMode) break;
        performMessageStep();
        Host_WaitEvent(50);
    }
    // Also covers the exits by close request or lost window, which do not pass through
    // CloseMessageWindow.
    Run_Paused = false;
}

// Both message calls ask this first. A refusal makes them return at once, without opening a window
// or entering the loop.
bool MessageAllowed(const char* message)
{
    if (!Run_Running)
    {
        dbg_csol->Output("Messages are disabled whilst game is quitting on Mac (%s)\n",
                         message ? message : "");
        return false;
    }
    return DialogPanels_Available();
}

// ---- The asset-server download panels -----------------------------------------------------------

struct DownloadViewPanel
{
    bool visible = false;
    std::string label, message;
    // A total of 0 or less means the size is not known, and the bar then stays empty.
    int64_t received = 0, total = -1;
    bool pressed = false; // the left button went down inside the panel
};
struct DownloadSettingsPanel
{
    bool visible = false;
    std::string fields[2]; // the address, the port
    int32_t focus = 0;
    bool pressed = false;
};
DownloadViewPanel s_download;
DownloadSettingsPanel s_settings;
// Something shown changed since the panels' last frame.
bool s_downloadChanged = false;

// Names under which the host keeps the address and the port; the settings panel loads its fields
// from them and OK writes them back.
constexpr const char* kServerAddressKey = "host_ip_address_preference";
constexpr const char* kServerPortKey = "host_port_preference";
// Captions short enough for the debug font in the smallest window.
constexpr const char* kDownloadButtons[2] = {"Exit", "Settings"};
constexpr const char* kSettingsTitle = "Asset server address and port";
constexpr int32_t kLabelTop = 20, kDownloadMessageTop = 50;

bool DownloadPanelsUp()
{
    return s_download.visible || s_settings.visible;
}

// The progress bar sits where a panel's single field does.
PanelRect ProgressBar(const PanelRect& window)
{
    return Panel_Field(window, 0, 1);
}

// The order matters: hiding the panel wipes the fields, so they are stored first, and the download
// restarts with the panel already gone.
void PressSettingsOK()
{
    Host_SetUserDefault(kServerAddressKey, s_settings.fields[0].c_str());
    Host_SetUserDefault(kServerPortKey, s_settings.fields[1].c_str());
    DownloadSettings_HideContents();
    restartDownload();
}

// The settings panel takes key-downs and text, and clicks that begin inside it.
bool SettingsInput(const HostInput& input)
{
    const PanelRect window = Window();
    switch (input.kind)
    {
    case HostInputKind::KeyDown:
        if (input.key == kReturn || input.key == kEnter)
            PressSettingsOK();
        else if (input.key == kTab)
            s_settings.focus = 1 - s_settings.focus;
        else if (input.key == kBackspace)
            DropLastCharacter(s_settings.fields[s_settings.focus]);
        // Every key is taken, also those without a meaning here such as Escape, so no key reaches
        // the game behind the panel.
        return true;
    case HostInputKind::Text:
        AppendTyped(s_settings.fields[s_settings.focus], input.text);
        return true;
    case HostInputKind::ButtonDown:
        // The hit tests read g_MouseX and g_MouseY, so the pointer is brought to the event's
        // position first, even when the click is then passed on.
        updateMousePos(input.x, input.y);
        if (input.button != 1 || !window.Holds(g_MouseX, g_MouseY)) return false;
        s_settings.pressed = true;
        for (int32_t i = 0; i < 2; ++i)
            if (Panel_Field(window, i, 2).Holds(g_MouseX, g_MouseY)) s_settings.focus = i;
        return true;
    case HostInputKind::ButtonUp:
        // A release whose press began outside is passed on, so whoever took the press also gets
        // its end.
        if (input.button != 1 || !s_settings.pressed) return false;
        updateMousePos(input.x, input.y);
        // Cleared before the OK test, because pressing OK resets the whole panel.
        s_settings.pressed = false;
        if (Panel_Button(window, 0, 1).Holds(g_MouseX, g_MouseY)) PressSettingsOK();
        return true;
    default:
        return false;
    }
}

// The download panel takes the clicks that begin inside it: Exit ends the application, Change
// Settings shows the settings panel.
bool DownloadViewInput(const HostInput& input)
{
    const PanelRect window = Window();
    switch (input.kind)
    {
    case HostInputKind::ButtonDown:
        updateMousePos(input.x, input.y);
        if (input.button != 1 || !window.Holds(g_MouseX, g_MouseY)) return false;
        s_download.pressed = true;
        return true;
    case HostInputKind::ButtonUp:
        if (input.button != 1 || !s_download.pressed) return false;
        updateMousePos(input.x, input.y);
        s_download.pressed = false;
        // The click counts where the button is released: pressing on one button and releasing on
        // the other triggers the second, and releasing elsewhere does nothing.
        if (Panel_Button(window, 0, 2).Holds(g_MouseX, g_MouseY))
        {
            // Exit: the application ends; the download is dropped first, so nothing it reports
            // later in this tick moves the shell on.
            Download_Cancel();
            enterState(EngineState_AppQuit);
        }
        else if (Panel_Button(window, 1, 2).Holds(g_MouseX, g_MouseY))
            DownloadSettings_ShowContents();
        // The release is taken even when it hits no button, since its press was taken as well.
        return true;
    default:
        return false;
    }
}

bool DownloadPanelsInput(const HostInput& input)
{
    if (!DownloadPanelsUp()) return false;
    // Every event may change a button's look.
    s_downloadChanged = true;
    // While both panels are visible the settings come first, matching DownloadPanels_Draw, which
    // shows only the settings then.
    return s_settings.visible ? SettingsInput(input) : DownloadViewInput(input);
}

// Drawing: the engine's renderer is not up while the game is being fetched, so the download panels
// are drawn flat (GLPanel) in the dialog panels' look.

void FlatFill(const PanelRect& rect, uint8_t r, uint8_t g, uint8_t b)
{
    GLPanel_Fill(rect.x, rect.y, rect.width, rect.height, r, g, b);
}

void FlatOutline(const PanelRect& rect)
{
    GLPanel_Outline(rect.x, rect.y, rect.width, rect.height, 0, 0, 0);
}

// Black text centred in `rect` horizontally, from `top`.
void FlatCentred(const std::string& text, const PanelRect& rect, int32_t top)
{
    // Capping the width at the rectangle makes overlong text start at the left edge instead of to
    // the left of it.
    const int32_t width = std::min(GLPanel_TextWidth(text), rect.width);
    GLPanel_Text(rect.x + rect.width / 2 - width / 2, top, text, rect.width, 0, 0, 0);
}

void FlatButton(const PanelRect& rect, const char* text, bool pressedInPanel)
{
    const bool inside = rect.Holds(g_MouseX, g_MouseY);
    // The look follows both the live button state and a press that began in the panel.
    const bool held = pressedInPanel && (g_DoMouseButton & 1) != 0;
    const ButtonColour fill = ButtonFill(inside, held);
    FlatFill(rect, fill.r, fill.g, fill.b);
    FlatOutline(rect);
    FlatCentred(text, rect, rect.y + (rect.height - GLPanel_TextHeight()) / 2);
}

void FlatField(const PanelRect& field, const std::string& text, bool focused)
{
    FlatFill(field, 192, 192, 192);
    if (focused) FlatOutline(field);
    GLPanel_Text(field.x + 2, field.y + (field.height - GLPanel_TextHeight()) / 2, text, field.width - 4, 0,
                 0, 0);
}

void DrawDownloadView(const PanelRect& window)
{
    FlatFill(window, 128, 128, 128);
    const PanelRect inset = {window.x + kMessageInsetX, window.y, window.width - 2 * kMessageInsetX,
                             window.height};
    FlatCentred(s_download.label, inset, window.y + kLabelTop);
    FlatCentred(s_download.message, inset, window.y + kDownloadMessageTop);
    const PanelRect bar = ProgressBar(window);
    FlatFill(bar, 192, 192, 192);
    // Also keeps the division below from dividing by zero.
    if (s_download.total > 0)
    {
        // Counts below 0 or beyond the total cannot draw the fill outside the bar.
        const int64_t received = std::clamp<int64_t>(s_download.received, 0, s_download.total);
        // Multiplied before dividing, as the fraction alone would round down to 0. A bar 240 wide
        // with 50 of 200 received gets 240 × 50 / 200 = 60 pixels.
        FlatFill({bar.x, bar.y, int32_t(int64_t(bar.width) * received / s_download.total), bar.height}, 64,
                 64, 64);
    }
    // Drawn after the fill, which would otherwise cover the left part of the border.
    FlatOutline(bar);
    for (int32_t i = 0; i < 2; ++i)
        FlatButton(Panel_Button(window, i, 2), kDownloadButtons[i], s_download.pressed);
}

void DrawDownloadSettings(const PanelRect& window)
{
    FlatFill(window, 128, 128, 128);
    const PanelRect inset = {window.x + kMessageInsetX, window.y, window.width - 2 * kMessageInsetX,
                             window.height};
    FlatCentred(kSettingsTitle, inset, window.y + kLabelTop);
    for (int32_t i = 0; i < 2; ++i)
        FlatField(Panel_Field(window, i, 2), s_settings.fields[i], i == s_settings.focus);
    FlatButton(Panel_Button(window, 0, 1), "OK", s_settings.pressed);
}
} // namespace

// A single field is centred vertically: a window at y 150 and 300 high gives 150 - 10 + 150 = 290
// for a field 20 high, its middle at 300. Two fields go to 275 and 305, leaving 10 pixels between
// them.
PanelRect Panel_Field(const PanelRect& window, int32_t index, int32_t count)
{
    PanelRect field;
    field.x = window.x + kFieldInset;
    field.width = window.width - 2 * kFieldInset;
    field.height = kFieldHeight;
    field.y = window.y - 10 + window.height / 2;
    if (count == 2) field.y += index == 0 ? -15 : 15;
    return field;
}

// Half the render size, centred: 800 by 600 gives a window at (200, 150) of 400 by 300. Integer
// division rounds odd sizes down.
PanelRect Panel_Window(int32_t renderWidth, int32_t renderHeight)
{
    return {renderWidth / 4, renderHeight / 4, renderWidth / 2, renderHeight / 2};
}

// In a window 400 wide, one button has spacing 100, width 200 and centre 200. Two have spacing
// 133, width 133 × 3 / 4 = 99 and centres 133 and 266, so they start 84 and 217 pixels from the
// window's left edge.
PanelRect Panel_Button(const PanelRect& window, int32_t index, int32_t count, int32_t spriteWidth,
                       int32_t spriteHeight)
{
    // Keeps the divisor count + 1 between 2 and 4, whatever the caller passes.
    count = std::clamp(count, 1, 3);
    const int32_t W = window.width;
    const int32_t spacing = count == 1 ? W / 4 : W / (count + 1);
    // One button is half the window wide; more share it, each three quarters of its spacing (the
    // width the spacing leaves, W - spacing x (count + 1), is nothing for two or three).
    const int32_t width = spriteWidth > 0 ? spriteWidth : count == 1 ? (W - spacing * 2) : spacing * 3 / 4;
    const int32_t height = spriteHeight > 0 ? spriteHeight : kButtonHeight;
    const int32_t centre = count == 1 ? W / 2 : (W / (count + 1)) * (index + 1);
    PanelRect rect;
    rect.x = window.x + centre - width / 2;
    rect.y = window.y + window.height - height - kButtonGap;
    rect.width = width;
    rect.height = height;
    return rect;
}

bool DialogPanels_Available()
{
    return Host_HasWindow();
}

int32_t DialogPanels_Kind()
{
    return s_panel.kind;
}

// An index other than 0 or 1 gives an empty string, and so does a panel that is down, because
// taking it down clears the fields.
std::string DialogPanels_Field(int32_t field)
{
    return field >= 0 && field < 2 ? s_panel.fields[field] : std::string();
}

// True means the event was taken and must go no further. The download panels are asked first, so a
// dialog panel gets input only when they are down or pass the event on.
bool DialogPanels_Input(const HostInput& input)
{
    if (DownloadPanelsInput(input)) return true;
    if (s_panel.kind < 0) return false;
    switch (input.kind)
    {
    case HostInputKind::KeyDown:
        KeyDown(input.key);
        return true;
    case HostInputKind::Text:
        TypeText(input.text);
        return true;
    case HostInputKind::ButtonDown:
    {
        updateMousePos(input.x, input.y);
        const PanelRect window = Window();
        if (input.button != 1 || !window.Holds(g_MouseX, g_MouseY)) return false;
        // Remembered until the release, so a click has to begin in the panel to press one of its
        // buttons.
        s_panel.pressed = true;
        for (int32_t i = 0; i < FieldCount(s_panel.kind); ++i)
            if (Field(window, s_panel.kind, i).Holds(g_MouseX, g_MouseY)) s_panel.focus = i;
        return true;
    }
    case HostInputKind::ButtonUp:
    {
        if (input.button != 1 || !s_panel.pressed) return false;
        updateMousePos(input.x, input.y);
        // Cleared before Answer runs: a panel opened by the answer's handler starts fresh and is
        // not touched afterwards.
        s_panel.pressed = false;
        const PanelRect window = Window();
        const int32_t count = ButtonCount(s_panel.kind);
        for (int32_t i = 0; i < count; ++i)
            if (Panel_Button(window, i, count).Holds(g_MouseX, g_MouseY))
            {
                Answer(i);
                // The panel was replaced or cleared by Answer, so the remaining rectangles no
                // longer belong to it.
                break;
            }
        return true;
    }
    default:
        return false;
    }
}

void DialogPanels_Draw()
{
    DrawPanel();
}

// Drops everything without calling any answer handler. A modal loop still running ends at its next
// test, and the message window's background and sprite have to be set again.
void DialogPanels_Reset()
{
    s_panel = Panel{};
    s_window = MessageWindow{};
    s_download = DownloadViewPanel{};
    s_settings = DownloadSettingsPanel{};
    s_downloadChanged = false;
}

void DialogPanels_Install()
{
    DialogPanelHooks hooks;
    hooks.available = DialogPanels_Available;
    hooks.show = ShowPanel;
    hooks.runModal = RunPanelModally;
    hooks.draw = DialogPanels_Draw;
    g_DialogPanelHooks = hooks;
    // These two only put the panel up and return; it is then drawn through the draw hook and
    // answered through DialogPanels_Input. The last parameter is ignored.
    g_MessageHooks.showMessageAsync = [](const char* title, const char* text, int)
    { ShowPanel(kDialogMessage, title, text, nullptr); };
    g_MessageHooks.loginDialog = [](const char* userName, const char* password, int)
    { ShowPanel(kDialogLogin, userName, password, nullptr); };
}

// Returns only after the window has closed, since the modal loop runs inside the call.
int32_t Message_ShowMessage(const char* message, const char* button1, const char* button2,
                            const char* button3)
{
    if (!MessageAllowed(message)) return 0;
    const char* const buttons[3] = {button1, button2, button3};
    RunMessageWindow(kMessageButtons, message, buttons, nullptr);
    return 0;
}

// When messages are not allowed the caller gets its default text back unchanged, or an empty
// string for null.
std::string Message_GetString(const char* message, const char* text)
{
    if (!MessageAllowed(message)) return text ? text : "";
    const char* const buttons[3] = {"OK", nullptr, nullptr};
    RunMessageWindow(kMessageTextEntry, message, buttons, text);
    // The text outlives the window's closing, and a close request also returns what had been typed
    // so far.
    return s_window.getStringText;
}

// Stays in force for later message windows until replaced or reset; null brings back the grey
// fill. The object must stay alive while a window may draw it.
void Message_SetBackground(CBackground* background)
{
    s_window.backgroundTexture = background;
}

void Message_SetButtonSprite(CSprite* sprite)
{
    s_window.buttonSprite = sprite;
}

bool Message_Up()
{
    return s_window.bIsInMessageMode;
}

// One pass of the message window. Keys come before clicks, and the clicks are skipped when Enter
// has just closed the window.
void performMessageStep()
{
    OwnFrame(DrawMessageWindow);
    MessageKeys();
    if (s_window.bIsInMessageMode) MessageClicks();
}

void DownloadView_Show()
{
    s_download.visible = s_downloadChanged = true;
    // The window is otherwise hidden until the game's splash.
    Host_ShowWindow(true);
}

// Forgets the label, message and progress too, so showing the view again starts blank.
void DownloadView_Hide()
{
    s_download = DownloadViewPanel{};
    s_downloadChanged = true;
}

void DownloadView_SetLabel(const std::string& label)
{
    s_download.label = label;
    s_downloadChanged = true;
}

void DownloadView_SetMessage(const std::string& message)
{
    s_download.message = message;
    s_downloadChanged = true;
}

void DownloadView_SetProgress(int64_t received, int64_t total)
{
    // Repeated reports of the same progress cause no repaint.
    if (received == s_download.received && total == s_download.total) return;
    s_download.received = received;
    s_download.total = total;
    s_downloadChanged = true;
}

void DownloadSettings_ShowContents()
{
    // Edits left from an earlier showing are dropped; the fields start from the stored values,
    // with the focus on the address.
    s_settings = DownloadSettingsPanel{};
    s_settings.fields[0] = Host_UserDefault(kServerAddressKey);
    s_settings.fields[1] = Host_UserDefault(kServerPortKey);
    s_settings.visible = s_downloadChanged = true;
    Host_ShowWindow(true);
}

void DownloadSettings_HideContents()
{
    s_settings = DownloadSettingsPanel{};
    s_downloadChanged = true;
}

// A copy of what is shown, so later changes to the panels do not reach the caller.
DownloadPanelsState DownloadPanels_State()
{
    DownloadPanelsState state;
    state.viewVisible = s_download.visible;
    state.label = s_download.label;
    state.message = s_download.message;
    state.received = s_download.received;
    state.total = s_download.total;
    state.settingsVisible = s_settings.visible;
    state.address = s_settings.fields[0];
    state.port = s_settings.fields[1];
    return state;
}

void DownloadPanels_Draw(int32_t width, int32_t height)
{
    // GLPanel_Begin is tried only with a panel up; if it fails, nothing is drawn.
    if (!DownloadPanelsUp() || !GLPanel_Begin(width, height)) return;
    const PanelRect window = Panel_Window(width, height);
    if (s_settings.visible)
        DrawDownloadSettings(window);
    else
        DrawDownloadView(window);
}

void DownloadPanels_Frame()
{
    // Without a GL context (the null host) there is nothing to draw or present.
    if (!DownloadPanelsUp() || !GL_HasContext() || (!s_downloadChanged && !GLView_RequiresClear())) return;
    // Cleared before drawing, so a change made from here on asks for another frame.
    s_downloadChanged = false;
    beginRender(true);
    // Uses the device size that Window() uses for hit testing; another size would set the drawn
    // buttons apart from their clickable areas.
    DownloadPanels_Draw(g_DeviceWidth, g_DeviceHeight);
    endRender(false);
}
