// Built-in variables of the running room: which room runs and how to change it, its size,
// caption, speed and persistence, its active instances, its eight legacy backgrounds and its
// eight views. Self is not used. Getters overwrite the result without releasing it (the caption
// getter makes a string); without a running room they read -1 (the background width and height
// 0, the caption "") and setters do nothing, except that the view-rectangle setters still mark
// the room extents dirty.
#include <iterator>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_Values.h"
#include "Files/Variable/Variable_GameState.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Room

bool GV_Room(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Current_Room);
    return true;
}

// The setter changes no room state itself: it converts the value to an integer and hands it to the
// gotoRoom hook, whose answer becomes the result of the write. The null test comes first, so while
// no hook is installed the write answers false instead of calling through a null pointer.
bool SV_Room(CInstance*, int32_t, RValue* value)
{
    return g_BuiltinVariableHooks.gotoRoom && g_BuiltinVariableHooks.gotoRoom(BuiltIn_Integer(value));
}

bool GV_RoomFirst(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Room_First());
    return true;
}

bool GV_RoomLast(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Room_Last());
    return true;
}

bool GV_TransitionKind(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Transition_Kind);
    return true;
}

// Room transitions are not drawn: the kind stays 0.
bool SV_TransitionKind(CInstance*, int32_t, RValue*)
{
    // The written value is not looked at, so even writing 0 logs this line and answers true.
    dbg_csol->Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                     "SV_TransitionKind() .\n");
    Transition_Kind = 0;
    return true;
}

bool GV_TransitionSteps(CInstance*, int32_t, RValue* result)
{
    SetReal(result, 0);
    return true;
}

// Writes are accepted and dropped, which matches the getter's constant 0: a script may assign the
// variable without an error, but it reads back 0.
bool SV_TransitionSteps(CInstance*, int32_t, RValue*)
{
    return true;
}

bool GV_InstanceCount(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Run_Room ? Run_Room->m_Active.m_Count : -1);
    return true;
}

} // namespace

// Defined outside the unnamed namespace, which is closed before it and reopened after it, so this
// getter has external linkage while its neighbours are local to the file. Moving it inside would
// break any use from another file.
bool GV_InstanceId(CInstance*, int32_t arrayIndex, RValue* result)
{
    // This value stays when there is no room, when the index is negative or when it reaches the
    // active count, so an out-of-range read gives -4 and not the -1 of the other getters.
    int32_t id = -4; // noone
    if (Run_Room && arrayIndex >= 0 && arrayIndex < Run_Room->m_Active.m_Count)
    {
        // The active instances form a linked list, so index 2 takes two steps from the first
        // instance to reach the third. The cost grows with the index, and a script loop over all
        // ids walks the list again for each one. An index is only a position in the list and may
        // mean another instance once the list changes.
        CInstance* instance = Run_Room->m_Active.m_pFirst;
        // The null test ends the walk early should the list hold fewer nodes than the count says;
        // the id then stays -4.
        for (int32_t i = 0; i < arrayIndex && instance; ++i)
            instance = instance->m_pNext;
        if (instance) id = instance->m_ID;
    }
    SetReal(result, id);
    return true;
}

namespace
{

// Getter and setter of a room field that holds an integer setting.
template <int32_t CRoom::*Field> bool GetRoomInt(CInstance*, int32_t, RValue* result)
{
    // The field is a template argument, so each room field gets its own function with the plain
    // signature the row table stores, and no lookup happens at run time.
    SetReal(result, Run_Room ? Run_Room->*Field : -1);
    return true;
}

template <int32_t CRoom::*Field> bool SetRoomInt(CInstance*, int32_t, RValue* value)
{
    // The integer is stored as converted, with no range check, so a zero or negative size is kept.
    if (Run_Room) Run_Room->*Field = BuiltIn_Integer(value);
    return true;
}

// Getter and setter of a room byte flag.
template <bool CRoom::*Field> bool GetRoomFlag(CInstance*, int32_t, RValue* result)
{
    // The inner choice turns the flag into 1 or 0, leaving -1 to mean that no room runs.
    SetReal(result, Run_Room ? (Run_Room->*Field ? 1 : 0) : -1);
    return true;
}

template <bool CRoom::*Field> bool SetRoomFlag(CInstance*, int32_t, RValue* value)
{
    if (Run_Room) Run_Room->*Field = BuiltIn_Flag(value);
    return true;
}

bool GV_RoomCaption(CInstance*, int32_t, RValue* result)
{
    // A room whose caption pointer is null reads as an empty string, the same as no room at all.
    QXCreateString(result, Run_Room && Run_Room->m_pCaption ? Run_Room->m_pCaption : "");
    return true;
}

bool SV_RoomCaption(CInstance*, int32_t, RValue* value)
{
    if (!Run_Room) return true;
    // Only a string value supplies text; a number is not formatted into a caption but passes a
    // null pointer on to the copy.
    const char* text = KIND_RValue(value) == VALUE_STRING ? RValue_Text(value) : nullptr;
    // Copied before the old caption goes: the value may share its text.
    char* copy = QXStrDup(text);
    // The room owns its caption buffer: the old one is released here and the fresh copy takes its
    // place, so the room does not depend on the lifetime of the script's string.
    QXStrFree(Run_Room->m_pCaption);
    Run_Room->m_pCaption = copy;
    return true;
}

bool GV_RoomSpeed(CInstance*, int32_t, RValue* result)
{
    // In the newer layout the timer alone holds the speed, so this reads a real rate even when no
    // room runs.
    if (g_isTarn)
        SetReal(result, g_GameTimer.GetFPS());
    else
        SetReal(result, Run_Room ? Run_Room->m_speed : -1);
    return true;
}

// A speed above the game timer's largest (infinity included) is refused, and so is one that
// rounds below 1 (NaN included), so the speed never becomes 0; the older layout stores the
// rounded speed.
bool SV_RoomSpeed(CInstance*, int32_t, RValue* value)
{
    const double number = BuiltIn_Number(value);
    // The upper bound is tested before rounding, so a huge number or infinity does not reach the
    // integer conversion. NaN compares false here and is left to the check below. Both checks come
    // before the room is looked at, so a bad speed raises an error even when there is no room to
    // store it in.
    if (number > kMaxGameSpeed)
    {
        QXError("Trying to set the room speed to a value > 1000000.");
        return false;
    }
    const int32_t rounded = RoundToInt32(number);
    if (rounded < 1)
    {
        QXError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    // The timer receives the unrounded number, the room the rounded one: 59.7 sets the timer to
    // 59.7 but stores 60 in the room. For the timer the rounding is only a test, so 0.6 passes
    // because it rounds to 1, and is then set as 0.6.
    if (g_isTarn)
        g_GameTimer.SetFrameRate(number);
    else if (Run_Room)
        Run_Room->m_speed = rounded;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Backgrounds: background i of the array index (0 to 7, else 0).

CBackVT* Background(int32_t arrayIndex)
{
    // An index outside the range is redirected, not refused: both -1 and 12 read and write
    // background 0. The callers test the returned pointer, which covers a missing room and an
    // empty slot alike.
    return Run_Room ? Run_Room->m_pBackgrounds[BuiltIn_Slot(arrayIndex, kRoomBackgroundCount)] : nullptr;
}

bool GV_BackgroundColor(CInstance*, int32_t, RValue* result)
{
    // The cast makes both branches double. Choosing between an unsigned colour and a plain -1
    // would convert the -1 to 4294967295.
    SetReal(result, Run_Room ? double(Run_Room->m_colour) : -1);
    return true;
}

bool SV_BackgroundColor(CInstance*, int32_t, RValue* value)
{
    // A negative number wraps in the cast to unsigned: -1 becomes 4294967295.
    if (Run_Room) Run_Room->m_colour = uint32_t(BuiltIn_Integer(value));
    return true;
}

template <bool CBackVT::*Field> bool GetBackFlag(CInstance*, int32_t arrayIndex, RValue* result)
{
    const CBackVT* background = Background(arrayIndex);
    SetReal(result, background ? (background->*Field ? 1 : 0) : -1);
    return true;
}

template <bool CBackVT::*Field> bool SetBackFlag(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (CBackVT* background = Background(arrayIndex)) background->*Field = BuiltIn_Flag(value);
    return true;
}

template <int32_t CBackVT::*Field> bool GetBackInt(CInstance*, int32_t arrayIndex, RValue* result)
{
    const CBackVT* background = Background(arrayIndex);
    SetReal(result, background ? background->*Field : -1);
    return true;
}

template <int32_t CBackVT::*Field> bool SetBackInt(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (CBackVT* background = Background(arrayIndex)) background->*Field = BuiltIn_Integer(value);
    return true;
}

template <float CBackVT::*Field> bool GetBackFloat(CInstance*, int32_t arrayIndex, RValue* result)
{
    const CBackVT* background = Background(arrayIndex);
    SetReal(result, background ? background->*Field : -1);
    return true;
}

template <float CBackVT::*Field> bool SetBackFloat(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (CBackVT* background = Background(arrayIndex)) background->*Field = BuiltIn_Float(value);
    return true;
}

// The size of the background asset that background i shows; 0 when it shows none.
template <bool Width> bool GetBackSize(CInstance*, int32_t arrayIndex, RValue* result)
{
    const CBackVT* background = Background(arrayIndex);
    // Scripts can write any number to the index through background_index, so existence is checked
    // before the asset is fetched.
    const CBackground* asset =
        background && Background_Exists(background->index) ? Background_Data(background->index) : nullptr;
    // This is the asset's own size, without the background's scale: an asset 64 wide shown at
    // xscale 2 still reads 64.
    SetReal(result, asset ? (Width ? asset->m_width : asset->m_height) : 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Views: view i of the array index (0 to 7, else 0).

CViewVT* View(int32_t arrayIndex)
{
    // The same redirection as for backgrounds applies: view 8 is view 0, and null tells the
    // accessors to read -1 or skip the write.
    return Run_Room ? Run_Room->m_pViews[BuiltIn_Slot(arrayIndex, kRoomViewCount)] : nullptr;
}

bool GV_ViewCurrent(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Run_Room ? Current_View : -1);
    return true;
}

// The visible flag has its own setter because the templates below take int32_t or float fields; it
// converts with the flag rule and leaves the room extents unmarked.
bool SV_ViewVisible(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (CViewVT* view = View(arrayIndex)) view->visible = BuiltIn_Flag(value);
    return true;
}

// T is named first because the type of the Field pointer depends on it. For the bool field the
// choice against -1 is made in int, so a visible view reads 1 and a hidden one 0.
template <typename T, T CViewVT::*Field> bool GetView(CInstance*, int32_t arrayIndex, RValue* result)
{
    const CViewVT* view = View(arrayIndex);
    SetReal(result, view ? view->*Field : -1);
    return true;
}

// Setters of the view fields; `Dirty` marks the room extents for recomputation afterwards, with
// or without a room.
template <int32_t CViewVT::*Field, bool Dirty> bool SetViewInt(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (CViewVT* view = View(arrayIndex)) view->*Field = BuiltIn_Integer(value);
    // Dirty is fixed per row: the four port rows pass true, while the border, speed, object,
    // surface and camera rows pass false.
    if (Dirty) DirtyRoomExtents();
    return true;
}

template <float CViewVT::*Field> bool SetViewFloat(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (CViewVT* view = View(arrayIndex)) view->*Field = BuiltIn_Float(value);
    // Float fields have no such switch, so a write to view_angle marks the extents just as the
    // view rectangle does.
    DirtyRoomExtents();
    return true;
}

// Building the row from one field keeps its getter and setter on the same member. The helper must
// stay constexpr, since kRows is a constant table built from its result.
template <float CViewVT::*Field> constexpr BuiltinVariableRow ViewFloatRow(const char* name)
{
    return {name, GetView<float, Field>, SetViewFloat<Field>};
}

template <int32_t CViewVT::*Field, bool Dirty> constexpr BuiltinVariableRow ViewIntRow(const char* name)
{
    return {name, GetView<int32_t, Field>, SetViewInt<Field, Dirty>};
}

// Each row gives the script name, the getter and the setter, with nullptr where the variable has
// no setter. The color and colour spellings are separate rows over the same accessors, so a change
// to one needs the same change to its twin.
constexpr BuiltinVariableRow kRows[] = {
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_TransitionSteps, SV_TransitionSteps},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GetRoomInt<&CRoom::m_width>, SetRoomInt<&CRoom::m_width>},
    {"room_height", GetRoomInt<&CRoom::m_height>, SetRoomInt<&CRoom::m_height>},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GetRoomFlag<&CRoom::m_persistent>, SetRoomFlag<&CRoom::m_persistent>},
    {"background_color", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolor", GetRoomFlag<&CRoom::m_showColour>, SetRoomFlag<&CRoom::m_showColour>},
    {"background_colour", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolour", GetRoomFlag<&CRoom::m_showColour>, SetRoomFlag<&CRoom::m_showColour>},
    {"background_visible", GetBackFlag<&CBackVT::visible>, SetBackFlag<&CBackVT::visible>},
    {"background_foreground", GetBackFlag<&CBackVT::foreground>, SetBackFlag<&CBackVT::foreground>},
    {"background_index", GetBackInt<&CBackVT::index>, SetBackInt<&CBackVT::index>},
    {"background_x", GetBackFloat<&CBackVT::x>, SetBackFloat<&CBackVT::x>},
    {"background_y", GetBackFloat<&CBackVT::y>, SetBackFloat<&CBackVT::y>},
    {"background_width", GetBackSize<true>, nullptr},
    {"background_height", GetBackSize<false>, nullptr},
    {"background_htiled", GetBackFlag<&CBackVT::htiled>, SetBackFlag<&CBackVT::htiled>},
    {"background_vtiled", GetBackFlag<&CBackVT::vtiled>, SetBackFlag<&CBackVT::vtiled>},
    {"background_xscale", GetBackFloat<&CBackVT::xscale>, SetBackFloat<&CBackVT::xscale>},
    {"background_yscale", GetBackFloat<&CBackVT::yscale>, SetBackFloat<&CBackVT::yscale>},
    {"background_hspeed", GetBackFloat<&CBackVT::hspeed>, SetBackFloat<&CBackVT::hspeed>},
    {"background_vspeed", GetBackFloat<&CBackVT::vspeed>, SetBackFloat<&CBackVT::vspeed>},
    {"background_blend", GetBackInt<&CBackVT::blend>, SetBackInt<&CBackVT::blend>},
    {"background_alpha", GetBackFloat<&CBackVT::alpha>, SetBackFloat<&CBackVT::alpha>},
    {"view_enabled", GetRoomFlag<&CRoom::m_enableViews>, SetRoomFlag<&CRoom::m_enableViews>},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", GetView<bool, &CViewVT::visible>, SV_ViewVisible},
    ViewFloatRow<&CViewVT::xview>("view_xview"),
    ViewFloatRow<&CViewVT::yview>("view_yview"),
    ViewFloatRow<&CViewVT::wview>("view_wview"),
    ViewFloatRow<&CViewVT::hview>("view_hview"),
    ViewIntRow<&CViewVT::xport, true>("view_xport"),
    ViewIntRow<&CViewVT::yport, true>("view_yport"),
    ViewIntRow<&CViewVT::wport, true>("view_wport"),
    ViewIntRow<&CViewVT::hport, true>("view_hport"),
    ViewFloatRow<&CViewVT::angle>("view_angle"),
    ViewIntRow<&CViewVT::hborder, false>("view_hborder"),
    ViewIntRow<&CViewVT::vborder, false>("view_vborder"),
    ViewIntRow<&CViewVT::hspeed, false>("view_hspeed"),
    ViewIntRow<&CViewVT::vspeed, false>("view_vspeed"),
    ViewIntRow<&CViewVT::index, false>("view_object"),
    ViewIntRow<&CViewVT::surface_id, false>("view_surface_id"),
    ViewIntRow<&CViewVT::cameraID, false>("view_camera"),
};
} // namespace

// The count is taken from the array, so a new row needs no second edit. With constinit the family
// is ready before any dynamic initialiser runs, whatever the order of the source files.
constinit const BuiltinVariableFamily g_RoomVariables = {kRows, int32_t(std::size(kRows))};
