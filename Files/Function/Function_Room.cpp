// Room asset built-ins: they edit the room templates of the room table (size, caption,
// persistence, creation-code text, colour, the legacy background and view slots, the stored
// instances and tiles) and make, copy and assign rooms. A room that is running is a copy of its
// template, so an edit shows the next time the room starts. Rows that edit a room do nothing for
// an index that names none, or for a slot number outside 0..7 or an empty slot.
#include <cmath>
#include <cstdint>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Graphics/Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

using namespace Function_Resource;

namespace
{
// Folds three cases into one null: no room, a slot out of range, and an empty slot. Callers can
// therefore pass Room_Data(index) straight in and test only the result. The range test has to come
// before the array access, so slot 8 or -1 never reaches m_pBackgrounds.
CBackVT* BackgroundSlot(CRoom* room, int32_t slot)
{
    return room && slot >= 0 && slot < kRoomBackgroundCount ? room->m_pBackgrounds[slot] : nullptr;
}

// The same contract as BackgroundSlot, for views. The pointer is the room's own entry, so a write
// through it changes the template at once and the caller must not free it.
CViewVT* ViewSlot(CRoom* room, int32_t slot)
{
    return room && slot >= 0 && slot < kRoomViewCount ? room->m_pViews[slot] : nullptr;
}

// Gives the room its own copy of the text, so the caller's string need not outlive the call; null
// is stored as an empty string.
void ReplaceText(char*& field, const char* text)
{
    // The old string goes before the copy is made, so text must not point into field.
    QXStrFree(field);
    field = QXStrDup(text ? text : "");
}

// The stored tile's colour: white with the alpha, clamped to 0..1 (not-a-number counts as 0).
uint32_t TileColour(double alpha)
{
    // Written as a negated test because comparisons with not-a-number are false; alpha < 0 would
    // let it through. Both clamps must precede the cast, since converting an out-of-range double
    // to uint32_t is undefined.
    if (!(alpha > 0)) alpha = 0;
    if (alpha > 1) alpha = 1;
    // Alpha goes in the top byte and the fraction is cut off: 0.5 gives 127.5, then 127, so the
    // colour is 0x7FFFFFFF.
    return (uint32_t(alpha * 255.0) << 24) | 0xFFFFFFu;
}

// Both tile rows: the background is checked before the room.
void AddTile(RValue& result, const ArgumentView& a, float xscale, float yscale, uint32_t colour)
{
    const int32_t roomIndex = a.Int32(0);
    const int32_t background = a.Int32(1);
    const int32_t left = a.Int32(2), top = a.Int32(3), width = a.Int32(4), height = a.Int32(5);
    const float x = a.Float(6), y = a.Float(7), depth = a.Float(8);
    // A missing background raises an error, while a missing room below only answers -1.
    if (!Background_Exists(background)) return QXError("Background does not exist.");
    CRoom* room = Room_Data(roomIndex);
    ReplaceReal(&result, room ? room->AddTileToStorage(background, left, top, width, height, x, y, depth,
                                                       xscale, yscale, colour)
                              : -1);
}
} // namespace

BUILTIN_ROUTINE(F_RoomExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Room_Exists(a.Int32(0)));
}

BUILTIN_ROUTINE(F_RoomGetName)
{
    ArgumentView a(argc, args);
    ReplaceText(result, Room_Name(a.Int32(0)));
}

BUILTIN_ROUTINE(F_RoomSetWidth)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t width = a.Int32(1);
    // The value is converted before the room is looked up, so the arguments are read in the same
    // way whether or not the room exists. The result is left untouched, as in the other setters
    // here.
    if (CRoom* room = Room_Data(index)) room->m_width = width;
}

BUILTIN_ROUTINE(F_RoomSetHeight)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t height = a.Int32(1);
    if (CRoom* room = Room_Data(index)) room->m_height = height;
}

BUILTIN_ROUTINE(F_RoomSetCaption)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* caption = a.String(1);
    if (CRoom* room = Room_Data(index)) ReplaceText(room->m_pCaption, caption);
}

BUILTIN_ROUTINE(F_RoomSetPersistent)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const bool persistent = a.Bool(1);
    if (CRoom* room = Room_Data(index)) room->m_persistent = persistent;
}

BUILTIN_ROUTINE(F_RoomSetCode)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* code = a.String(1);
    // The text is kept, not compiled: the room runs the creation code it was built with.
    if (CRoom* room = Room_Data(index)) ReplaceText(room->m_pCode, code);
}

BUILTIN_ROUTINE(F_RoomSetBackgroundColor)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t colour = a.Int32(1);
    const bool show = a.Bool(2);
    CRoom* room = Room_Data(index);
    if (!room) return;
    // The cast keeps the bit pattern, so an argument of -1 is stored as 0xFFFFFFFF.
    room->m_colour = uint32_t(colour);
    room->m_showColour = show;
}

BUILTIN_ROUTINE(F_RoomSetBackground)
{
    ArgumentView a(argc, args);
    // Scratch copy: all eleven arguments are read before the slot is looked up, and a missing slot
    // then leaves the room unchanged.
    CBackVT read;
    const int32_t index = a.Int32(0);
    const int32_t slot = a.Int32(1);
    read.visible = a.Bool(2);
    read.foreground = a.Bool(3);
    read.index = a.Int32(4);
    read.x = a.Float(5);
    read.y = a.Float(6);
    read.htiled = a.Bool(7);
    read.vtiled = a.Bool(8);
    read.hspeed = a.Float(9);
    read.vspeed = a.Float(10);
    read.alpha = a.Float(11);
    CBackVT* back = BackgroundSlot(Room_Data(index), slot);
    if (!back) return;
    back->visible = read.visible;
    back->foreground = read.foreground;
    back->index = read.index;
    back->x = read.x;
    back->y = read.y;
    back->htiled = read.htiled;
    back->vtiled = read.vtiled;
    back->hspeed = read.hspeed;
    back->vspeed = read.vspeed;
    back->alpha = read.alpha;
    // The arguments carry no scale, so setting a background resets any earlier scale of the slot
    // to 1.
    back->xscale = back->yscale = 1;
}

BUILTIN_ROUTINE(F_RoomSetView)
{
    ArgumentView a(argc, args);
    // This scratch view later replaces the slot whole. A member that no argument supplies must be
    // copied back from the slot first, or the assignment overwrites it.
    CViewVT read;
    const int32_t index = a.Int32(0);
    const int32_t slot = a.Int32(1);
    read.visible = a.Bool(2);
    read.xview = a.Float(3);
    read.yview = a.Float(4);
    read.wview = a.Float(5);
    read.hview = a.Float(6);
    read.xport = a.Int32(7);
    read.yport = a.Int32(8);
    read.wport = a.Int32(9);
    read.hport = a.Int32(10);
    read.hborder = a.Int32(11);
    read.vborder = a.Int32(12);
    read.hspeed = a.Int32(13);
    read.vspeed = a.Int32(14);
    read.index = a.Int32(15);
    CViewVT* view = ViewSlot(Room_Data(index), slot);
    if (!view) return;
    // The angle, surface and camera stay as they are.
    read.angle = view->angle;
    read.surface_id = view->surface_id;
    read.cameraID = view->cameraID;
    *view = read;
}

BUILTIN_ROUTINE(F_RoomSetViewport)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t slot = a.Int32(1);
    const bool visible = a.Bool(2);
    const int32_t x = a.Int32(3), y = a.Int32(4), width = a.Int32(5), height = a.Int32(6);
    // Only visibility and the port rectangle change here; the view's position, borders, speeds and
    // camera keep their values, unlike in F_RoomSetView, which takes most of them as arguments.
    CViewVT* view = ViewSlot(Room_Data(index), slot);
    if (!view) return;
    view->visible = visible;
    view->xport = x;
    view->yport = y;
    view->wport = width;
    view->hport = height;
}

BUILTIN_ROUTINE(F_RoomGetViewport)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t slot = a.Int32(1);
    // Starts as zeros so that a missing room or slot still yields a five-element array: visible,
    // x, y, width, height.
    double values[5] = {};
    if (const CViewVT* view = ViewSlot(Room_Data(index), slot))
    {
        values[0] = view->visible ? 1 : 0;
        values[1] = view->xport;
        values[2] = view->yport;
        values[3] = view->wport;
        values[4] = view->hport;
    }
    FREE_RValue(&result);
    CreateArray(result, 5, values);
}

BUILTIN_ROUTINE(F_RoomSetViewEnabled)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const bool enabled = a.Bool(1);
    // One switch for the whole room, separate from the visible flag that each view slot holds.
    if (CRoom* room = Room_Data(index)) room->m_enableViews = enabled;
}

BUILTIN_ROUTINE(F_RoomGetCamera)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t slot = a.Int32(1);
    const CViewVT* view = ViewSlot(Room_Data(index), slot);
    // -1 can mean a missing room or slot, or a view whose cameraID is itself -1, so the caller
    // can't tell them apart.
    ReplaceReal(&result, view ? view->cameraID : -1);
}

BUILTIN_ROUTINE(F_RoomSetCamera)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t slot = a.Int32(1);
    const int32_t camera = a.Int32(2);
    // The id is stored as given, without a lookup in g_CM.
    if (CViewVT* view = ViewSlot(Room_Data(index), slot)) view->cameraID = camera;
}

BUILTIN_ROUTINE(F_RoomAdd)
{
    ReplaceReal(&result, Room_Add());
}

BUILTIN_ROUTINE(F_RoomDuplicate)
{
    ArgumentView a(argc, args);
    const int32_t copy = Room_Duplicate(a.Int32(0));
    // Set before the early return below, so the caller gets Room_Duplicate's answer even when it
    // names no room.
    ReplaceReal(&result, copy);
    CRoom* room = Room_Data(copy);
    if (!room) return;
    // The copy's cameras were cloned for it; the template keeps them past the end of the room
    // that is running now.
    for (const CViewVT* view : room->m_pViews)
        if (view && view->cameraID != -1)
            if (CCamera* camera = g_CM.GetCamera(view->cameraID)) camera->m_madeForRoom = false;
}

BUILTIN_ROUTINE(F_RoomAssign)
{
    ArgumentView a(argc, args);
    const int32_t target = a.Int32(0);
    const int32_t source = a.Int32(1);
    // The target comes first and the source second. Failure raises an error instead of returning a
    // value.
    if (!Room_Assign(target, source)) QXError("Error assigning a room.");
}

BUILTIN_ROUTINE(F_RoomInstanceAdd)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const float x = a.Float(1);
    const float y = a.Float(2);
    const int32_t object = a.Int32(3);
    CRoom* room = Room_Data(index);
    // The object index is passed on without a check here, unlike the background in AddTile.
    ReplaceReal(&result, room ? room->AddInstanceToStorage(x, y, object) : -1);
}

BUILTIN_ROUTINE(F_RoomInstanceClear)
{
    ArgumentView a(argc, args);
    if (CRoom* room = Room_Data(a.Int32(0))) room->ClearStorageInstances();
}

BUILTIN_ROUTINE(F_RoomTileAdd)
{
    // Unscaled and opaque white, the same colour TileColour gives for alpha 1.
    AddTile(result, ArgumentView(argc, args), 1, 1, 0xFFFFFFFFu);
}

BUILTIN_ROUTINE(F_RoomTileAddExt)
{
    ArgumentView a(argc, args);
    const float xscale = a.Float(9);
    const float yscale = a.Float(10);
    const double alpha = a.Real(11);
    // Only arguments 9 to 11 are read here; AddTile reads 0 to 8 from the same view.
    AddTile(result, a, xscale, yscale, TileColour(alpha));
}

BUILTIN_ROUTINE(F_RoomTileClear)
{
    ArgumentView a(argc, args);
    // A missing room is silently ignored, whereas the two tile add rows answer -1 for it.
    if (CRoom* room = Room_Data(a.Int32(0))) room->ClearStorageTiles();
}
