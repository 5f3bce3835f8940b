// The camera and view built-ins.
#include "Files/Function/Function_Camera.h"

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Hold.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Camera.h"
#include "Files/Instance/Array.h"
#include "Files/Room/Room_Views.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace
{
// Implements the camera_* and view_* script routines as thin layers over the camera manager g_CM
// and the built-in room variables. Most camera routines start in Camera, which leaves -1 as the
// result until a getter has something better to put there. Setters store fields and, where the
// built view depends on them, mark the camera dirty; the matrix routines rebuild a dirty view
// before they read or replace a matrix. View routines look up a room variable by name and call its
// getter or setter with the view number as index. SetupKSCFunctions binds the routines to their
// script names from the table at the end.
bool CountIs(int argc, int expected, const char* name)
{
    if (argc == expected) return true;
    QXError("%s() - wrong number of arguments", name);
    return false;
}

// The common opening of a camera routine: result -1, the count checked, the camera of argument 0
// (null, silently, when there is none), held until the row returns (camera_destroy refuses it to
// script code the row runs).
CCamera* Camera(RValue& result, int argc, RValue* args, int expected, const char* name)
{
    // Written before either check, so a wrong count and an unknown id both leave -1. Setters write
    // nothing further, so they give -1 on success too.
    ReplaceReal(&result, -1);
    if (!CountIs(argc, expected, name)) return nullptr;
    // Read only after the count has passed, which guarantees that args[0] exists.
    CCamera* camera = g_CM.GetCamera(QXGetInt32(args, 0));
    if (camera) Hold_Take(camera);
    return camera;
}

// Argument `index` as a matrix: an array of 16 numbers, element order. Raises (and answers false)
// for anything else, before anything changes.
bool MatrixArgument(const RValue* args, int index, const char* name, qxMatrix& out)
{
    // Indexes args directly: the caller must have checked the count first, as both matrix setters
    // do through Camera.
    const RValue& value = args[index];
    if (KIND_RValue(&value) != VALUE_ARRAY || !value.pArray)
    {
        QXError("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    // The length must match exactly; an array of 15 or of 17 entries is refused alike.
    if (Array_GetLength(value.pArray) != 16)
    {
        QXError("%s() - must be 16 entries in array", name);
        return false;
    }
    // Held until the row returns: an element's conversion cannot move or free the items.
    const RValue* items = Array_HeldItems(value.pArray);
    // Filled locally and copied to `out` only when complete, so a conversion that fails at, say,
    // element 9 leaves `out` untouched.
    qxMatrix matrix;
    // Item i goes straight to m[i] with no transposing, so item 12 becomes m[12].
    // ReplaceMatrixResult writes in the same order, and the two must stay in step for a matrix to
    // survive being read and set again.
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = QXGetFloat(items, i);
    out = matrix;
    return true;
}

// Gives the script an array of its own holding copies of the 16 numbers, so changing an entry
// afterwards does not alter the camera's matrix.
void ReplaceMatrixResult(RValue& result, const qxMatrix& matrix)
{
    // Releases what the result held before pArray and kind are overwritten.
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    result.pArray = array;
    result.kind = VALUE_ARRAY;
    // The length is set first so that entries 0 to 15 exist for the loop. The loop writes only
    // val, so each entry keeps the kind that Array_SetLength gave it.
    Array_SetLength(array, 16);
    for (int i = 0; i < 16; ++i)
        Array_GetEntry(array, i)->val = matrix.m[i];
}

// The result is released before the copy, so `script` must not refer to the result itself. The
// callers pass a field of a held camera.
void ReplaceScriptResult(RValue& result, const RValue& script)
{
    FREE_RValue(&result);
    COPY_RValue(&result, &script);
}

// Room view variables by name: the row's getter or setter on view `view` of the running room.
// The rows check no count: an argument the call did not give reads as undefined.
void GetViewVariable(RValue& result, int argc, RValue* args, const char* variable)
{
    // Stays as the answer when the name has no row or the row has no getter.
    ReplaceReal(&result, -1);
    const ArgumentView arguments(argc, args);
    const int32_t view = arguments.Int32(0);
    const BuiltinVariableEntry* row = Variable_BuiltIn_Row(Variable_BuiltIn_Find(variable));
    if (!row || !row->getter) return;
    // The -1 is dropped only once a getter is certain to run; from here the getter alone decides
    // the result, starting from an unset value.
    FREE_RValue(&result);
    result.kind = VALUE_UNSET;
    // The view number serves as the variable's array index and no instance is passed:
    // view_get_xport(2) calls the getter of "view_xport" with index 2. The index is not
    // range-checked here.
    row->getter(nullptr, view, &result);
}

// Takes no result, so the view setters leave the caller's result as it was. For example,
// view_set_xport(1, 40) calls the setter of "view_xport" with index 1 and the real 40.
void SetViewVariable(int argc, RValue* args, const char* variable)
{
    const ArgumentView arguments(argc, args);
    const int32_t view = arguments.Int32(0);
    RValue value{};
    // The new value is passed as a real whichever variable is set, and a real owns no memory, so
    // `value` needs no release afterwards.
    SetReal(&value, arguments.Real(1));
    const BuiltinVariableEntry* row = Variable_BuiltIn_Row(Variable_BuiltIn_Find(variable));
    // An unknown name or a row without a setter is passed over silently.
    if (row && row->setter) row->setter(nullptr, view, &value);
}

// ---------------------------------------------------------------------------------------------
// Cameras

BUILTIN_ROUTINE(F_CameraCreate)
{
    ReplaceReal(&result, -1);
    if (argc != 0)
    {
        QXError("camera_create() - doesn't take any arguments");
        return;
    }
    ReplaceReal(&result, g_CM.CreateCamera()->GetID());
}

BUILTIN_ROUTINE(F_CameraCreateView)
{
    ReplaceReal(&result, -1);
    // Only a lower limit: arguments past the tenth are accepted and ignored.
    if (argc < 4)
    {
        QXError("camera_create_view() - must have at least 4 arguments");
        return;
    }
    // Every argument is read before the camera is made, so one of a wrong kind leaves none.
    const float x = QXGetFloat(args, 0), y = QXGetFloat(args, 1);
    const float width = QXGetFloat(args, 2), height = QXGetFloat(args, 3);
    // Each optional argument has its own default, so a call may stop after any of them. With six
    // arguments the angle and target are taken from the call, while both speeds become -1 and both
    // borders 0.
    const float angle = argc > 4 ? QXGetFloat(args, 4) : 0.0f;
    const int32_t target = argc > 5 ? QXGetInt32(args, 5) : -1;
    const float speedX = argc > 6 ? QXGetFloat(args, 6) : -1.0f;
    const float speedY = argc > 7 ? QXGetFloat(args, 7) : -1.0f;
    const float borderX = argc > 8 ? QXGetFloat(args, 8) : 0.0f;
    const float borderY = argc > 9 ? QXGetFloat(args, 9) : 0.0f;
    CCamera* camera = g_CM.CreateCamera();
    ReplaceReal(&result, camera->GetID());
    camera->m_viewX = x;
    camera->m_viewY = y;
    camera->m_viewWidth = width;
    camera->m_viewHeight = height;
    camera->m_viewAngle = angle;
    camera->m_targetInstance = target;
    camera->m_speedX = speedX;
    camera->m_speedY = speedY;
    camera->m_borderX = borderX;
    camera->m_borderY = borderY;
    // Build2DView is given the centre of the view, whereas m_viewX and m_viewY hold its corner. A
    // view at (100, 50) of size 640 by 480 is built around (420, 290). The view is built at once
    // here instead of being marked dirty.
    camera->Build2DView(x + width / 2, y + height / 2);
}

// The result is -1 whether or not the id named a camera, so a script cannot tell the two cases
// apart by it.
BUILTIN_ROUTINE(F_CameraDestroy)
{
    // Destroying the active camera leaves none active (DestroyCamera); a held one stays as it is.
    if (CCamera* camera = Camera(result, argc, args, 1, "camera_destroy"))
        g_CM.DestroyCamera(camera->GetID());
}

BUILTIN_ROUTINE(F_CameraApply)
{
    if (CCamera* camera = Camera(result, argc, args, 1, "camera_apply")) camera->ApplyMatrices();
}

BUILTIN_ROUTINE(F_CameraGetActive)
{
    const CCamera* camera = g_CM.GetActiveCamera();
    // -1 stands for no active camera, the same answer the other getters give for an unknown id.
    ReplaceReal(&result, camera ? camera->GetID() : -1);
}

BUILTIN_ROUTINE(F_CameraGetDefault)
{
    // The stored id is looked up again instead of being returned directly, so a default id that no
    // longer names a camera gives -1.
    const CCamera* camera = g_CM.GetCamera(g_DefaultCameraID);
    ReplaceReal(&result, camera ? camera->GetID() : -1);
}

// No count check and no result written.
BUILTIN_ROUTINE(F_CameraSetDefault)
{
    const ArgumentView arguments(argc, args);
    // The id is stored only when it names a camera; otherwise the previous default stays.
    if (const CCamera* camera = g_CM.GetCamera(arguments.Int32(0))) g_DefaultCameraID = camera->GetID();
}

BUILTIN_ROUTINE(F_CameraSetViewMat)
{
    CCamera* camera = Camera(result, argc, args, 2, "camera_set_view_mat");
    qxMatrix matrix;
    // The camera is tested first, so an unknown id returns silently without the array being
    // examined or an error raised about it.
    if (!camera || !MatrixArgument(args, 1, "camera_set_view_mat", matrix)) return;
    // A pending rebuild has to run before the script's matrix is stored. Left pending, it would
    // run at the next camera_get_view_mat and build the view from the fields over that matrix.
    if (camera->IsViewDirty()) camera->BuildView();
    camera->SetViewMat(matrix);
}

BUILTIN_ROUTINE(F_CameraSetProjMat)
{
    CCamera* camera = Camera(result, argc, args, 2, "camera_set_proj_mat");
    qxMatrix matrix;
    if (!camera || !MatrixArgument(args, 1, "camera_set_proj_mat", matrix)) return;
    // The same order as in camera_set_view_mat, because BuildView refreshes the projection too:
    // camera_get_proj_mat relies on it for that.
    if (camera->IsViewDirty()) camera->BuildView();
    camera->SetProjMat(matrix);
}

// The script value is handed to the camera as it came, with no check of its kind here; the begin
// and end setters do the same.
BUILTIN_ROUTINE(F_CameraSetUpdateScript)
{
    if (CCamera* camera = Camera(result, argc, args, 2, "camera_set_update_script"))
        camera->SetUpdateScript(args[1]);
}

BUILTIN_ROUTINE(F_CameraSetBeginScript)
{
    if (CCamera* camera = Camera(result, argc, args, 2, "camera_set_begin_script"))
        camera->SetBeginScript(args[1]);
}

BUILTIN_ROUTINE(F_CameraSetEndScript)
{
    if (CCamera* camera = Camera(result, argc, args, 2, "camera_set_end_script"))
        camera->SetEndScript(args[1]);
}

// A pair of fields from arguments 1 and 2; `dirty` marks the camera for rebuilding.
void SetPair(RValue& result, int argc, RValue* args, const char* name, float CCamera::*first,
             float CCamera::*second, bool dirty)
{
    CCamera* camera = Camera(result, argc, args, 3, name);
    if (!camera) return;
    // Both numbers are converted before either is stored, so a bad second argument does not leave
    // the pair half changed.
    const float a = QXGetFloat(args, 1), b = QXGetFloat(args, 2);
    camera->*first = a;
    camera->*second = b;
    // Only sets the mark. Several setters in a row therefore share one rebuild, done when a matrix
    // is next needed.
    if (dirty) camera->SetViewDirty();
}

BUILTIN_ROUTINE(F_CameraSetViewPos)
{
    SetPair(result, argc, args, "camera_set_view_pos", &CCamera::m_viewX, &CCamera::m_viewY, true);
}

BUILTIN_ROUTINE(F_CameraSetViewSize)
{
    SetPair(result, argc, args, "camera_set_view_size", &CCamera::m_viewWidth, &CCamera::m_viewHeight, true);
}

BUILTIN_ROUTINE(F_CameraSetViewSpeed)
{
    // Speeds are stored without marking the view dirty, so matrices already built stay in use. The
    // same goes for the borders below.
    SetPair(result, argc, args, "camera_set_view_speed", &CCamera::m_speedX, &CCamera::m_speedY, false);
}

BUILTIN_ROUTINE(F_CameraSetViewBorder)
{
    SetPair(result, argc, args, "camera_set_view_border", &CCamera::m_borderX, &CCamera::m_borderY, false);
}

BUILTIN_ROUTINE(F_CameraSetViewAngle)
{
    CCamera* camera = Camera(result, argc, args, 2, "camera_set_view_angle");
    if (!camera) return;
    camera->m_viewAngle = QXGetFloat(args, 1);
    // The angle shapes the built view just as position and size do, so changing it calls for a
    // rebuild.
    camera->SetViewDirty();
}

// Stores the number without checking that such an instance exists and without marking the view
// dirty. A camera from camera_create_view starts with -1 here unless a sixth argument is given.
BUILTIN_ROUTINE(F_CameraSetViewTarget)
{
    if (CCamera* camera = Camera(result, argc, args, 2, "camera_set_view_target"))
        camera->m_targetInstance = QXGetInt32(args, 1);
}

BUILTIN_ROUTINE(F_CameraGetViewMat)
{
    // Not const, unlike in the plain field getters, because reading a matrix may first have to
    // rebuild the view.
    CCamera* camera = Camera(result, argc, args, 1, "camera_get_view_mat");
    if (!camera) return;
    // After camera_set_view_pos, for instance, m_viewMat still reflects the old position until
    // this rebuild.
    if (camera->IsViewDirty()) camera->BuildView();
    ReplaceMatrixResult(result, camera->m_viewMat);
}

BUILTIN_ROUTINE(F_CameraGetProjMat)
{
    CCamera* camera = Camera(result, argc, args, 1, "camera_get_proj_mat");
    if (!camera) return;
    if (camera->IsViewDirty()) camera->BuildView();
    ReplaceMatrixResult(result, camera->GetAppliedProjMat());
}

BUILTIN_ROUTINE(F_CameraGetUpdateScript)
{
    // The stored value replaces the -1 as it is, so a camera without a script gives whatever the
    // field holds in that case.
    if (const CCamera* camera = Camera(result, argc, args, 1, "camera_get_update_script"))
        ReplaceScriptResult(result, camera->m_updateScript);
}

BUILTIN_ROUTINE(F_CameraGetBeginScript)
{
    if (const CCamera* camera = Camera(result, argc, args, 1, "camera_get_begin_script"))
        ReplaceScriptResult(result, camera->m_beginScript);
}

BUILTIN_ROUTINE(F_CameraGetEndScript)
{
    if (const CCamera* camera = Camera(result, argc, args, 1, "camera_get_end_script"))
        ReplaceScriptResult(result, camera->m_endScript);
}

// One-argument getters of a camera field, by name.
template <typename T, T CCamera::*Field>
void GetField(RValue& result, int argc, RValue* args, const char* name)
{
    // Reads the field directly even when the view is dirty, since the fields are current and only
    // the matrices lag behind. Floats widen to double, so a field set to 0.1 reads back as about
    // 0.100000001.
    if (const CCamera* camera = Camera(result, argc, args, 1, name))
        ReplaceReal(&result, double(camera->*Field));
}

// Type must be the field's declared type, since it forms the member pointer's type; a mismatch
// does not compile. Name appears only in the wrong-count error, while the script name comes from
// the row table, so the two have to be kept alike by hand.
#define QX_CAMERA_GETTER(Routine, Type, Field, Name)                                                         \
    BUILTIN_ROUTINE(Routine)                                                                                 \
    {                                                                                                        \
        GetField<Type, &CCamera::Field>(result, argc, args, Name);                                           \
    }
QX_CAMERA_GETTER(F_CameraGetViewX, float, m_viewX, "camera_get_view_x")
QX_CAMERA_GETTER(F_CameraGetViewY, float, m_viewY, "camera_get_view_y")
QX_CAMERA_GETTER(F_CameraGetViewWidth, float, m_viewWidth, "camera_get_view_width")
QX_CAMERA_GETTER(F_CameraGetViewHeight, float, m_viewHeight, "camera_get_view_height")
QX_CAMERA_GETTER(F_CameraGetViewSpeedX, float, m_speedX, "camera_get_view_speed_x")
QX_CAMERA_GETTER(F_CameraGetViewSpeedY, float, m_speedY, "camera_get_view_speed_y")
QX_CAMERA_GETTER(F_CameraGetViewBorderX, float, m_borderX, "camera_get_view_border_x")
QX_CAMERA_GETTER(F_CameraGetViewBorderY, float, m_borderY, "camera_get_view_border_y")
QX_CAMERA_GETTER(F_CameraGetViewAngle, float, m_viewAngle, "camera_get_view_angle")
QX_CAMERA_GETTER(F_CameraGetViewTarget, int32_t, m_targetInstance, "camera_get_view_target")
#undef QX_CAMERA_GETTER

// ---------------------------------------------------------------------------------------------
// Views

#define QX_VIEW_GETTER(Routine, Variable)                                                                    \
    BUILTIN_ROUTINE(Routine)                                                                                 \
    {                                                                                                        \
        GetViewVariable(result, argc, args, Variable);                                                       \
    }
#define QX_VIEW_SETTER(Routine, Variable)                                                                    \
    BUILTIN_ROUTINE(Routine)                                                                                 \
    {                                                                                                        \
        SetViewVariable(argc, args, Variable);                                                               \
    }
QX_VIEW_GETTER(F_ViewGetCamera, "view_camera")
QX_VIEW_GETTER(F_ViewGetVisible, "view_visible")
QX_VIEW_GETTER(F_ViewGetXport, "view_xport")
QX_VIEW_GETTER(F_ViewGetYport, "view_yport")
QX_VIEW_GETTER(F_ViewGetWport, "view_wport")
QX_VIEW_GETTER(F_ViewGetHport, "view_hport")
QX_VIEW_GETTER(F_ViewGetSurfaceID, "view_surface_id")
QX_VIEW_SETTER(F_ViewSetCamera, "view_camera")
QX_VIEW_SETTER(F_ViewSetVisible, "view_visible")
QX_VIEW_SETTER(F_ViewSetXport, "view_xport")
QX_VIEW_SETTER(F_ViewSetYport, "view_yport")
QX_VIEW_SETTER(F_ViewSetWport, "view_wport")
QX_VIEW_SETTER(F_ViewSetHport, "view_hport")
QX_VIEW_SETTER(F_ViewSetSurfaceID, "view_surface_id")
#undef QX_VIEW_GETTER
#undef QX_VIEW_SETTER
} // namespace

// Defined outside the unnamed namespace because the header declares it for callers elsewhere.
BUILTIN_ROUTINE(F_CameraSetView)
{
    CCamera* camera = Camera(result, argc, args, 11, "camera_set_view");
    if (!camera) return;
    // In argument order: fields[i] receives argument 1 + i, so argument 5 goes to fields[4],
    // m_speedX, and argument 9 to fields[8], m_viewAngle. The order differs from
    // camera_create_view, where the angle comes straight after the height.
    float CCamera::*const fields[] = {&CCamera::m_viewX,      &CCamera::m_viewY,   &CCamera::m_viewWidth,
                                      &CCamera::m_viewHeight, &CCamera::m_speedX,  &CCamera::m_speedY,
                                      &CCamera::m_borderX,    &CCamera::m_borderY, &CCamera::m_viewAngle};
    // All ten values are converted before the first is stored, so a bad argument leaves the camera
    // as it was.
    float values[9];
    for (int i = 0; i < 9; ++i)
        values[i] = QXGetFloat(args, 1 + i);
    // Read apart from the others because the target is an integer and has no place in the table of
    // float fields.
    const int32_t target = QXGetInt32(args, 10);
    for (int i = 0; i < 9; ++i)
        camera->*fields[i] = values[i];
    camera->m_targetInstance = target;
    camera->SetViewDirty();
}

// Start-up step of the camera manager: registers each row under its script name, then makes the
// default camera.
void CCameraManager::SetupKSCFunctions()
{
    // No row count is kept; the loop stops at the null name, so new rows must go above that last
    // one.
    for (const BuiltinFunctionRow* row = g_CameraFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
    CreateDefaultCamera();
}

// The rows, in registration order. camera_create_view reads 4 to 10 arguments; the three
// default-camera and active-camera rows check no count.
extern const BuiltinFunctionRow g_CameraFunctionRows[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGetCamera, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGetXport, 1},
    {"view_get_yport", F_ViewGetYport, 1},
    {"view_get_wport", F_ViewGetWport, 1},
    {"view_get_hport", F_ViewGetHport, 1},
    {"view_get_surface_id", F_ViewGetSurfaceID, 1},
    {"view_set_camera", F_ViewSetCamera, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSetXport, 2},
    {"view_set_yport", F_ViewSetYport, 2},
    {"view_set_wport", F_ViewSetWport, 2},
    {"view_set_hport", F_ViewSetHport, 2},
    {"view_set_surface_id", F_ViewSetSurfaceID, 2},
    {nullptr, nullptr, 0},
};
