// The drawing actions, which draw at once with the renderer's current colour, alpha, font and
// alignment (so they belong in draw events); full screen, the snapshot, the CD actions (no CD on
// this platform), the cursor and opening a web page.
#include <cmath>
#include <cstdint>

#include "Files/Background/Background_Main.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Action_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/FilePath.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

using namespace Function_Action;

namespace
{
// Sprites and backgrounds are drawn with this blend and alpha 1, so they keep their own colours
// whatever the current draw colour is.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kCursorDefault = 0, kCursorNone = -1;

// The four floats of a rectangle's corners at arguments 0 to 3, the caller's position added to
// both corners while the relative flag is set.
struct Corners
{
    // Kept in argument order and not sorted, so x1 may be greater than x2.
    float x1, y1, x2, y2;
    Corners(const ArgumentView& a, CInstance* self)
        : x1(a.Float(0)), y1(a.Float(1)), x2(a.Float(2)), y2(a.Float(3))
    {
        // May be null. The shape is still drawn then, as nothing here stops on a missing caller.
        CInstance* caller = InstanceOrNull(self);
        // Both corners move by the same amount, so the size is kept: 0, 0, 32, 16 relative to an
        // instance at (100, 50) becomes 100, 50, 132, 66.
        RelativePoint(caller, x1, y1);
        RelativePoint(caller, x2, y2);
    }
};

// A whole frame number from an image index: cut toward zero; an index that is not a number, or
// too large for a frame number, gives frame 0.
float WholeImage(float index)
{
    // Written as a negated "less than" because any comparison with NaN is false, so NaN ends here
    // too. Within the limit 3.9 gives 3 and -2.7 gives -2.
    if (!(std::fabs(index) < 2147483648.0f)) return 0;
    return std::trunc(index);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Sprites, backgrounds and text

BUILTIN_ROUTINE(F_ActionDrawSprite)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    float x = a.Float(1), y = a.Float(2);
    float image = a.Float(3);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return QXError("Trying to draw a non-existing sprite.");
    CInstance* caller = InstanceOrNull(self);
    RelativePoint(caller, x, y);
    // A negative image asks for the caller's own frame, cut to a whole number: -1 with an image
    // index of 2.75 draws frame 2. Without a caller it is frame 0. An image of 0 or more is passed
    // on with its fraction.
    if (image < 0) image = caller ? WholeImage(caller->m_ImageIndex) : 0;
    // The scale, angle, blend and alpha are fixed, so the caller's own transform and colour play
    // no part; only its position and image index are read.
    sprite->Draw(image, x, y, 1, 1, 0, kWhite, 1);
}

BUILTIN_ROUTINE(F_ActionDrawBackground)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    float x = a.Float(1), y = a.Float(2);
    const int32_t tiled = a.Int32(3);
    // The room supplies the area to fill, so without one nothing is drawn. This test comes first,
    // so a bad background index is not reported between rooms.
    if (!Run_Room) return;
    const CBackground* background = Background_Data(index);
    if (!background) return QXError("Trying to draw a non-existing background.");
    RelativePoint(InstanceOrNull(self), x, y);
    // One argument switches tiling for both directions together; 0 or a negative number draws
    // without tiling.
    background->DrawTiled(x, y, 1, 1, tiled > 0, tiled > 0, 0, 0, float(Run_Room->m_width),
                          float(Run_Room->m_height), kWhite, 1);
}

BUILTIN_ROUTINE(F_ActionDrawText)
{
    ArgumentView a(argc, args);
    // Held in a named variable so that the characters get() points to last until the draw call is
    // done.
    const OwnedText text = ActionText(a[0]);
    float x = a.Float(1), y = a.Float(2);
    RelativePoint(InstanceOrNull(self), x, y);
    GR_Text_Draw(x, y, text.get(), -1, -1);
}

BUILTIN_ROUTINE(F_ActionDrawTextTransformed)
{
    ArgumentView a(argc, args);
    const OwnedText text = ActionText(a[0]);
    float x = a.Float(1), y = a.Float(2);
    // Only the position honours the relative flag; the scales and the angle are used as given.
    const float xscale = a.Float(3), yscale = a.Float(4), angle = a.Float(5);
    RelativePoint(InstanceOrNull(self), x, y);
    GR_Text_Draw_Transformed(x, y, text.get(), -1, -1, xscale, yscale, angle);
}

// ---------------------------------------------------------------------------------------------
// Shapes in the draw colour, and gradients

BUILTIN_ROUTINE(F_ActionDrawRectangle)
{
    ArgumentView a(argc, args);
    const Corners c(a, self);
    // An integer test: 0.5 reads as 0 and fills.
    const bool outline = a.Int32(4) > 0;
    QXKSC_draw_rectangle(c.x1, c.y1, c.x2, c.y2, outline);
}

BUILTIN_ROUTINE(F_ActionDrawGradientHor)
{
    ArgumentView a(argc, args);
    const Corners c(a, self);
    const uint32_t left = uint32_t(a.Int32(4)), right = uint32_t(a.Int32(5));
    // The corner colours run clockwise from the top left. Left, right, right, left gives each side
    // one colour, so the blend runs across.
    GR_Draw_Rectangle_Ext(c.x1, c.y1, c.x2, c.y2, left, right, right, left, false);
}

BUILTIN_ROUTINE(F_ActionDrawGradientVert)
{
    ArgumentView a(argc, args);
    const Corners c(a, self);
    const uint32_t top = uint32_t(a.Int32(4)), bottom = uint32_t(a.Int32(5));
    // Same corner order as the horizontal gradient, with the top pair sharing one colour and the
    // bottom pair the other, so the blend runs downwards.
    GR_Draw_Rectangle_Ext(c.x1, c.y1, c.x2, c.y2, top, top, bottom, bottom, false);
}

BUILTIN_ROUTINE(F_ActionDrawEllipse)
{
    ArgumentView a(argc, args);
    const Corners c(a, self);
    // A truth test: 0.6 outlines.
    const bool outline = a.Bool(4);
    // The same argument can act differently on the two shapes: 0.6 outlines an ellipse but fills a
    // rectangle, which reads it as 0.
    GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, outline);
}

BUILTIN_ROUTINE(F_ActionDrawEllipseGradient)
{
    ArgumentView a(argc, args);
    const Corners c(a, self);
    // The order is centre first, then edge. Both colours come from the arguments, so the current
    // draw colour is not consulted here.
    const uint32_t centre = uint32_t(a.Int32(4)), edge = uint32_t(a.Int32(5));
    GR_Draw_Ellipse_Ext(c.x1, c.y1, c.x2, c.y2, centre, edge, false);
}

BUILTIN_ROUTINE(F_ActionDrawLine)
{
    ArgumentView a(argc, args);
    // The corners serve as the line's two ends, so a relative line keeps its length and slope.
    const Corners c(a, self);
    GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

BUILTIN_ROUTINE(F_ActionDrawArrow)
{
    ArgumentView a(argc, args);
    const Corners c(a, self);
    // The tip size is a length, not a position, and is never made relative.
    const float tip = a.Float(4);
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, tip);
}

BUILTIN_ROUTINE(F_ActionColor)
{
    // This is lasting renderer state: later shapes and text use the colour until something sets
    // another one.
    QXKSC_draw_set_colour(uint32_t(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_ActionFont)
{
    ArgumentView a(argc, args);
    const int32_t font = a.Int32(0);
    const int32_t align = a.Int32(1);
    // Font and horizontal alignment are always set together and stay for later text. The vertical
    // alignment is left as it was.
    GR_Text_Set_Font(font);
    GR_Text_Set_HAlign(align);
}

// ---------------------------------------------------------------------------------------------
// The window, the CD, the cursor and the web

void QXKSC_action_fullscreen(int32_t kind)
{
    // 2 means full screen and 1 means windowed. Every other value, such as 0 or 3, flips the
    // present mode.
    if (kind == 2) return GR_Window_Set_FullScreen(true);
    if (kind == 1) return GR_Window_Set_FullScreen(false);
    GR_Window_Set_FullScreen(!GR_Window_Get_FullScreen());
}

BUILTIN_ROUTINE(F_ActionFullScreen)
{
    QXKSC_action_fullscreen(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_ActionSnapshot)
{
    Command_ScreenShot(ArgumentView(argc, args).String(0));
}

BUILTIN_ROUTINE(F_ActionCDPlay)
{
    ArgumentView a(argc, args);
    const int32_t first = a.Int32(0);
    const int32_t last = a.Int32(1);
    CD_Play(first, last);
}

BUILTIN_ROUTINE(F_ActionCDStop)
{
    CD_Stop();
}

BUILTIN_ROUTINE(F_ActionCDPause)
{
    CD_Pause();
}

BUILTIN_ROUTINE(F_ActionCDResume)
{
    CD_Resume();
}

BUILTIN_ROUTINE(F_ActionCDPresent)
{
    ReplaceReal(&result, CD_Present() ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionCDPlaying)
{
    ReplaceReal(&result, CD_Playing() ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionSetCursor)
{
    ArgumentView a(argc, args);
    const int32_t sprite = a.Int32(0);
    // An integer test, as for the rectangle's outline: 0.5 reads as 0 and hides the cursor.
    const bool show = a.Int32(1) > 0;
    // The cursor sprite is stored whether or not the system cursor is shown, so hiding the latter
    // can leave the sprite as the sole pointer.
    Cursor_Sprite = sprite;
    option_showcursor = show;
    // The option only records the choice; this call applies it to the window at once.
    GR_Window_Set_Cursor(show ? kCursorDefault : kCursorNone);
}

BUILTIN_ROUTINE(F_ActionWebpage)
{
    ArgumentView a(argc, args);
    const char* address = a.String(0);
    // The buffer belongs to this routine, so nothing may return between here and the Free below.
    char* directory = GetCurrentDir();
    // A null address skips the launch and counts as a failure; otherwise a zero answer from the
    // launch does.
    const bool opened = address && File_ShellExecute(address, "", directory) != 0;
    MemoryManager::Free(directory);
    // Raised after the Free, so the directory buffer is already released when the error is
    // reported.
    if (!opened) QXError("Failed to open the webpage.");
}
