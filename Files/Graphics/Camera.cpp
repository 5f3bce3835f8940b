/*
 * Keeps the game's cameras and turns each one's position, size and angle into the matrices and
 * view area used for drawing. CameraUpdate runs the update script or follows the target;
 * ApplyMatrices then rebuilds a dirty view and hands the result to the device. The view builders
 * and matrix setters go through StoreMatrices, which keeps the inverses, the product and the flat
 * flag in step. The manager owns the cameras by slot, a camera's id being its slot, while the
 * active pointer and room list only refer to them. Scripts that are objects are kept alive through
 * a collector proxy.
 */
#include "Files/Graphics/Camera.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Files/Buffer/SaveRecord.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/Hold.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Script/Script_Main.h"

// Never destroyed: cameras still alive at exit (the shut-down cleans them while the collector they
// are known to exists) stay reachable rather than being freed under it.
CCameraManager& g_CM = *new CCameraManager();
// -1 means no default camera; otherwise the id that BuildRoomCameraList looks up for entry 0 of
// the room list.
int32_t g_DefaultCameraID = -1;

namespace
{
// Minus pi / 180. The view builders use the result for the up vector (sin a, cos a, 0), so 0
// degrees gives (0, 1, 0) and 90 degrees gives (-1, 0, 0).
constexpr float kDegreesToRadiansNegated = -0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kTwoPi = 6.2831855f;

constexpr qxMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// A real of -1 is what ExecuteScript takes as "no script", which lets CameraUpdate fall back to
// following the target.
void SetNoScript(RValue& value)
{
    SetReal(&value, -1.0);
}

qxMatrix Inverse(const qxMatrix& matrix)
{
    qxMatrix inverse = matrix;
    inverse.Invert(); // a singular matrix is kept as it is
    return inverse;
}

// One axis of following: the view's new start for a target at `at`.
float Follow(float at, float border, float start, float size)
{
    // When the two borders leave no room between them the target is centred: size 100, border 50
    // and a target at 200 give a start of 150.
    if (2 * border >= size) return at - size / 2;
    if (at - border < start) return at - border;
    // With start 0, size 640 and border 100, a target at 600 moves the start to 600 + 100 - 640 =
    // 60.
    if (at + border > start + size) return at + border - size;
    return start;
}

float LimitSpeed(float wanted, float start, float speed)
{
    // A negative speed means no limit, while 0 holds the view still. With start 100, wanted 130
    // and speed 8 the result is 108.
    if (speed < 0) return wanted;
    if (wanted < start && start - wanted > speed) return start - speed;
    if (wanted > start && wanted - start > speed) return start + speed;
    return wanted;
}

qxVector3 Normalised(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero vector has no direction; returning it unchanged avoids dividing by zero.
    if (length == 0) return {x, y, z};
    return {x / length, y / length, z / length};
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The collector proxy

bool Camera_GCProxy::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    const bool marked = QXObjectBase::Mark4GC(bitmap, bitCount);
    // The camera's scripts are marked only when the base call reports a mark, and not after Detach
    // has cleared the pointer.
    if (marked && m_pCamera) m_pCamera->Mark4GC();
    return marked;
}

// Called by the camera's destructor. The proxy is not deleted there and may outlast the camera, so
// its pointer must be cleared to keep a later mark from reaching freed memory.
void Camera_GCProxy::Detach()
{
    m_pCamera = nullptr;
    LeaveGlobals();
}

// ---------------------------------------------------------------------------------------------
// Cameras

CCamera::CCamera()
    : m_projMat(kIdentity), m_viewMat(kIdentity), m_viewProjMat{}, m_invProjMat(kIdentity),
      m_invViewMat(kIdentity), m_invViewProjMat{}
{
    SetNoScript(m_beginScript);
    SetNoScript(m_endScript);
    SetNoScript(m_updateScript);
}

CCamera::~CCamera()
{
    if (m_pProxy)
    {
        m_pProxy->Detach();
        m_pProxy = nullptr;
    }
    FREE_RValue(&m_beginScript);
    FREE_RValue(&m_endScript);
    FREE_RValue(&m_updateScript);
}

// The eye stands at z = -16000 looking towards z = 0 with a depth range of 32000, so things from z
// = -16000 to 16000 are in view. The angle turns the up vector, not the eye.
void CCamera::Build2DView(float cx, float cy)
{
    const float a = m_viewAngle * kDegreesToRadiansNegated;
    qxMatrix view, projection;
    qxMatrix::LookAtLH(view, {cx, cy, -16000.0f}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    qxMatrix::OrthoLH(projection, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
    StoreMatrices(&view, &projection);
    m_viewDirty = false;
}

// The eye stands back by the view's width. A near plane 1 wide at distance 1 widens to m_viewWidth
// at that distance, so the plane z = 0 fills the view across. The negative height flips the
// vertical axis.
void CCamera::Build3DView(float cx, float cy)
{
    const float a = m_viewAngle * kDegreesToRadiansNegated;
    qxMatrix view, projection;
    qxMatrix::LookAtLH(view, {cx, cy, -m_viewWidth}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    qxMatrix::PerspectiveLH(projection, 1.0f, -GR_Ratio(m_viewHeight, m_viewWidth), 1.0f, 32000.0f);
    StoreMatrices(&view, &projection);
    m_viewDirty = false;
}

void CCamera::BuildView()
{
    // The stored position is the top-left corner, while the builders want the centre: x = 100 with
    // a width of 640 gives 420.
    const float cx = m_viewX + m_viewWidth / 2, cy = m_viewY + m_viewHeight / 2;
    if (IsOrthoProj())
        Build2DView(cx, cy);
    else
        Build3DView(cx, cy);
}

void CCamera::ApplyMatrices()
{
    // This must come first, as the view area below is worked out from the inverse matrices.
    if (m_viewDirty) BuildView();
    float x = 0, y = 0, w = 1, h = 1, angle = 0;
    if (IsOrthoProj())
    {
        const float* m = m_invViewProjMat.m;
        // Clip space runs from -1 to 1, so the width is twice the length of the inverse's first
        // row: a row of (320, 0, 0) gives 640. Taking the length keeps this right for a turned
        // view.
        w = std::sqrt(4 * (m[0] * m[0] + m[1] * m[1] + m[2] * m[2]));
        h = std::sqrt(4 * (m[4] * m[4] + m[5] * m[5] + m[6] * m[6]));
        // Elements 12 and 13 of the inverse view matrix are the eye's position, which is the
        // centre of the view.
        x = m_invViewMat.m[12] - w / 2;
        y = m_invViewMat.m[13] - h / 2;
        // Clamped because rounding can push the ratio just past 1, where acos gives NaN.
        const float cosine = std::clamp(GR_Ratio(2 * m[5], h), -1.0f, 1.0f);
        float radians = std::acos(cosine);
        // acos covers only half a turn, so the sign of the sideways part picks the half: a cosine
        // of 0 with a negative m[4] gives 270 degrees, not 90.
        if (GR_Ratio(2 * m[4], h) < 0) radians = kTwoPi - radians;
        angle = radians * kRadiansToDegrees;
    }
    else if (RunningRoomViews room; g_ViewHooks.runningRoom(&room))
    {
        // A perspective view has no fixed rectangle, so the whole room stands in for it; with no
        // room running the area stays 1 × 1 at the origin.
        w = float(room.width);
        h = float(room.height);
    }
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    SetViewExtents(x, y, w, h, angle);
    // The device gets the projection adjusted for the current render target, while m_projMat stays
    // as it was set.
    const qxMatrix projection = GetAppliedProjMat();
    Graphics::SetMatrices(nullptr, m_viewMat.m, projection.m);
}

// Returns a copy whose second column, the one that yields clip y, is negated while a render target
// is active. That turns the picture upside down for the target without touching the inverses or
// the stored product.
qxMatrix CCamera::GetAppliedProjMat() const
{
    qxMatrix projection = m_projMat;
    if (g_RenderTargetActive != -1)
        for (int32_t row = 0; row < 4; ++row)
            projection.m[4 * row + 1] = -projection.m[4 * row + 1];
    return projection;
}

// Moves x and y towards the target. It returns false and leaves both untouched when there is no
// target or its position can't be found.
bool FollowTarget(int32_t target, float width, float height, float borderX, float borderY, float speedX,
                  float speedY, float& x, float& y)
{
    float ix = 0, iy = 0;
    if (target < 0 || !g_ViewHooks.targetPosition(target, &ix, &iy)) return false;
    ix = std::floor(ix);
    iy = std::floor(iy);
    float nx = std::max(Follow(ix, borderX, x, width), 0.0f);
    float ny = std::max(Follow(iy, borderY, y, height), 0.0f);
    // The far edge is applied after the clamp to 0 and so wins over it: a view 800 wide in a room
    // 640 wide ends at -160.
    if (RunningRoomViews room; g_ViewHooks.runningRoom(&room))
    {
        // A view larger than the room ends at a negative position.
        if (nx + width > float(room.width)) nx = float(room.width) - width;
        if (ny + height > float(room.height)) ny = float(room.height) - height;
    }
    // The speed limit comes last, so the pull back into the room is limited too: a view far
    // outside returns over several updates, not in one jump.
    x = LimitSpeed(nx, x, speedX);
    y = LimitSpeed(ny, y, speedY);
    return true;
}

// The leading :: picks the free function; without it the name would resolve to this member. On
// success the matrices are rebuilt even if the position came out the same.
void CCamera::FollowTarget()
{
    if (!::FollowTarget(m_targetInstance, m_viewWidth, m_viewHeight, m_borderX, m_borderY, m_speedX, m_speedY,
                        m_viewX, m_viewY))
        return;
    const float cx = m_viewX + m_viewWidth / 2, cy = m_viewY + m_viewHeight / 2;
    if (IsOrthoProj())
        Build2DView(cx, cy);
    else
        Build3DView(cx, cy);
}

void CCamera::CameraUpdate()
{
    // The camera outlives its update script: the script cannot destroy it.
    if (!ExecuteScript(m_updateScript, "the camera's update script")) FollowTarget();
    // Catches a view the script has left dirty; a successful FollowTarget has already rebuilt it
    // and cleared the flag.
    if (m_viewDirty) BuildView();
}

void CCamera::Begin()
{
    ExecuteScript(m_beginScript, "the camera's begin script");
}

void CCamera::End()
{
    ExecuteScript(m_endScript, "the camera's end script");
}

// The result tells whether a script is set, not whether it ran well. Only an index of -1 gives
// false.
bool CCamera::ExecuteScript(const RValue& script, const char* holder)
{
    NamedHoldScope holding(holder);
    // DestroyCamera asks Hold_Refuses before it deletes, so this hold is what keeps `this` alive
    // while the script runs.
    Hold_Take(this);
    CInstance* host = g_CM.HostInstance();
    if (KIND_RValue(&script) == VALUE_OBJECT)
    {
        RValue result{};
        SetUndefined(&result);
        Call_RValue(host, &result, &script, 0, nullptr);
        FREE_RValue(&result);
        return true;
    }
    const int32_t index = QXGetInt32(&script, 0);
    if (index == -1) return false;
    CInstance* self = g_fIsJSProject ? AsInstance(g_pGlobal) : host;
    // A script is set but there is no instance to run it on. True still counts as handled, so
    // CameraUpdate does not follow the target instead.
    if (!self) return true;
    // Restores Current_Object on every way out, an exception from the script included.
    struct CurrentObjectScope
    {
        int32_t saved = Current_Object;
        ~CurrentObjectScope() { Current_Object = saved; }
    } scope;
    Current_Object = m_id;
    RValue result{};
    SetUndefined(&result);
    try
    {
        Script_Perform(index, self, self, 0, &result, nullptr);
    }
    catch (...)
    {
        // The result is freed here as well, since an exception skips the normal release below.
        FREE_RValue(&result);
        throw;
    }
    FREE_RValue(&result);
    return true;
}

// A null argument keeps that matrix. The product, its inverse and the flat flag depend on both, so
// they are refreshed in either case; the builders pass both at once to do this only once.
void CCamera::StoreMatrices(const qxMatrix* view, const qxMatrix* projection)
{
    if (view)
    {
        m_viewMat = *view;
        m_invViewMat = Inverse(*view);
    }
    if (projection)
    {
        m_projMat = *projection;
        m_invProjMat = Inverse(*projection);
    }
    // The view comes first because positions are row vectors, with the translation in elements 12
    // to 14.
    qxMatrix::Multiply(m_viewProjMat, m_viewMat, m_projMat);
    m_invViewProjMat = Inverse(m_viewProjMat);
    Update2D();
}

// Leaves m_viewDirty alone: while that flag is set, the next BuildView replaces this matrix with
// one made from position and size.
void CCamera::SetViewMat(const qxMatrix& matrix)
{
    StoreMatrices(&matrix, nullptr);
}

void CCamera::SetProjMat(const qxMatrix& matrix)
{
    StoreMatrices(nullptr, &matrix);
}

void CCamera::Update2D()
{
    const float* p = m_projMat.m;
    const float* v = m_viewMat.m;
    // Flat means that depth does not feed into w (p[11]), the projection's axes do not mix, and
    // view depth does not depend on x or y. The comparisons are exact, so even a tiny tilt counts
    // as not flat.
    m_is2D = p[11] == 0 && p[4] == 0 && p[8] == 0 && p[1] == 0 && p[9] == 0 && p[2] == 0 && p[6] == 0 &&
             v[2] == 0 && v[6] == 0;
}

void CCamera::StoreScript(RValue& slot, const RValue& script)
{
    // The proxy is made on the first object stored; a camera with only script indices never needs
    // one from here.
    if (KIND_RValue(&script) == VALUE_OBJECT && !m_pProxy) m_pProxy = new Camera_GCProxy(this);
    // Storing a slot into itself must stop here, or the release below would drop the value being
    // kept.
    if (&slot == &script) return;
    RValue copy{};
    {
        // The proxy is the container the write barrier charges the stored object to.
        ContextStackScope scope(m_pProxy);
        // The copy is taken before the old value is released, since the new one might be reachable
        // only through the old. The plain assignment at the end passes the copy to the slot, so it
        // is not freed here.
        COPY_RValue(&copy, &script);
    }
    RELEASE_RValue(&slot);
    slot = copy;
}

void CCamera::SetBeginScript(const RValue& script)
{
    StoreScript(m_beginScript, script);
}

void CCamera::SetEndScript(const RValue& script)
{
    StoreScript(m_endScript, script);
}

void CCamera::SetUpdateScript(const RValue& script)
{
    StoreScript(m_updateScript, script);
}

qxVector3 CCamera::GetCamPos() const
{
    return {m_invViewMat.m[12], m_invViewMat.m[13], m_invViewMat.m[14]};
}

qxVector3 CCamera::GetCamDir() const
{
    // The third column of the view matrix is the viewing direction in world space, and the second,
    // used by GetCamUp, is the up axis.
    return Normalised(m_viewMat.m[2], m_viewMat.m[6], m_viewMat.m[10]);
}

qxVector3 CCamera::GetCamUp() const
{
    return Normalised(m_viewMat.m[1], m_viewMat.m[5], m_viewMat.m[9]);
}

// Takes over matrices, position, size and angle only. Id, speeds, borders, target, scripts and the
// flat and dirty flags stay this camera's own.
void CCamera::CopyFrom(const CCamera& other)
{
    m_projMat = other.m_projMat;
    m_viewMat = other.m_viewMat;
    m_viewProjMat = other.m_viewProjMat;
    m_invProjMat = other.m_invProjMat;
    m_invViewMat = other.m_invViewMat;
    m_invViewProjMat = other.m_invViewProjMat;
    m_viewX = other.m_viewX;
    m_viewY = other.m_viewY;
    m_viewWidth = other.m_viewWidth;
    m_viewHeight = other.m_viewHeight;
    m_viewAngle = other.m_viewAngle;
}

void CCamera::Mark4GC()
{
    AddGCRefRValue(&m_beginScript);
    AddGCRefRValue(&m_endScript);
    AddGCRefRValue(&m_updateScript);
}

// ---------------------------------------------------------------------------------------------
// The manager

CCameraManager::CCameraManager() : m_cameras(1, nullptr) {}

// Only ever enlarges, filling new slots with null, so existing ids keep their slots.
void CCameraManager::Grow(int32_t capacity)
{
    if (capacity > Capacity()) m_cameras.resize(size_t(capacity), nullptr);
}

CCamera* CCameraManager::CreateCamera()
{
    auto* camera = new CCamera();
    AddCameraToList(camera, -1);
    return camera;
}

CCamera* CCameraManager::FindInSlots(int32_t id)
{
    // A camera's id is its slot, so the scan of the slots is a read of slot `id`.
    if (id < 0 || id >= Capacity()) return nullptr;
    CCamera* camera = m_cameras[size_t(id)];
    // Remembers the slot for GetCamera's quick test. It is only a hint, and GetCamera checks
    // bounds, presence and id before using it.
    if (camera) m_cacheIndex = id;
    return camera;
}

// Tries the last slot found, then the few cameras of the room, then the slot itself. An unknown id
// gives null.
CCamera* CCameraManager::GetCamera(int32_t id)
{
    if (m_cacheIndex >= 0 && m_cacheIndex < Capacity())
        if (CCamera* cached = m_cameras[size_t(m_cacheIndex)]; cached && cached->m_id == id) return cached;
    for (CCamera* camera : m_roomCameras)
        if (camera && camera->m_id == id) return camera;
    if (id == -1) return nullptr;
    return FindInSlots(id);
}

int32_t CCameraManager::FindCameraInList(int32_t id)
{
    return FindInSlots(id) ? id : -1;
}

void CCameraManager::DestroyCamera(int32_t id)
{
    CCamera* camera = FindInSlots(id);
    // A held camera is left wholly in place, so callers can't assume that it is gone afterwards.
    if (!camera || Hold_Refuses(camera, "the camera")) return;
    if (m_pActiveCamera == camera) m_pActiveCamera = nullptr;
    // Cleared by hand because BuildRoomCameraList returns early when no room runs, which would
    // leave a pointer to the deleted camera.
    for (CCamera*& entry : m_roomCameras)
        if (entry == camera) entry = nullptr;
    m_cameras[size_t(id)] = nullptr;
    delete camera;
    m_cacheIndex = -1;
    // Must follow the emptying of the slot, so that a view still naming this id finds nothing.
    BuildRoomCameraList();
}

void CCameraManager::SetActiveCamera(int32_t id)
{
    m_pActiveCamera = GetCamera(id);
}

CCamera* CCameraManager::CloneCamera(int32_t id)
{
    const CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    // Growing the slot list moves only the pointers, not the cameras, so `source` stays valid.
    CCamera* camera = CreateCamera();
    camera->m_viewX = source->m_viewX;
    camera->m_viewY = source->m_viewY;
    camera->m_viewWidth = source->m_viewWidth;
    camera->m_viewHeight = source->m_viewHeight;
    camera->m_speedX = source->m_speedX;
    camera->m_speedY = source->m_speedY;
    camera->m_borderX = source->m_borderX;
    camera->m_borderY = source->m_borderY;
    camera->m_viewAngle = source->m_viewAngle;
    camera->m_targetInstance = source->m_targetInstance;
    // Goes through the setters so that the clone gets its own script references and, for objects,
    // its own proxy.
    camera->SetBeginScript(source->m_beginScript);
    camera->SetEndScript(source->m_endScript);
    camera->SetUpdateScript(source->m_updateScript);
    camera->SetViewMat(source->m_viewMat);
    camera->SetProjMat(source->m_projMat);
    // Marks the clone for EndRoom, which destroys it unless m_keepWithRoom was copied as set.
    camera->m_madeForRoom = true;
    camera->m_keepWithRoom = source->m_keepWithRoom;
    return camera;
}

CCamera* CCameraManager::CreateCameraFromView(const CViewVT* view)
{
    if (!view) return nullptr;
    CCamera* camera = CreateCamera();
    camera->m_viewX = view->xview;
    camera->m_viewY = view->yview;
    camera->m_viewWidth = view->wview;
    camera->m_viewHeight = view->hview;
    camera->m_speedX = float(view->hspeed);
    camera->m_speedY = float(view->vspeed);
    camera->m_borderX = float(view->hborder);
    camera->m_borderY = float(view->vborder);
    camera->m_viewAngle = 0;
    camera->m_targetInstance = view->index;
    // Always the orthographic form, built at once so the new camera has usable matrices and no
    // dirty flag.
    camera->Build2DView(view->xview + view->wview / 2, view->yview + view->hview / 2);
    return camera;
}

// Takes ownership of the camera. An id of -1 asks for the first empty slot; any other negative id
// deletes the camera.
void CCameraManager::AddCameraToList(CCamera* camera, int32_t id)
{
    if (!camera) return;
    if (id == -1)
    {
        const auto empty = std::find(m_cameras.begin(), m_cameras.end(), nullptr);
        // Worked out before Grow, which invalidates the iterators. With 4 full slots the id is 4
        // and the list grows to 8. Doubling needs at least one slot to start from.
        id = int32_t(empty - m_cameras.begin());
        if (empty == m_cameras.end()) Grow(2 * Capacity());
    }
    else if (id < 0)
    {
        delete camera; // never placed, so nobody else holds it
        return;
    }
    else if (id >= Capacity())
        Grow(id >= 2 * Capacity() ? id + 16 : 2 * Capacity());
    if (m_cameras[size_t(id)]) DestroyCamera(id);
    m_cameras[size_t(id)] = camera;
    // FindInSlots relies on the id being the slot number, so both are set together.
    camera->m_id = id;
    m_cacheIndex = id;
}

void CCameraManager::BuildRoomCameraList()
{
    RunningRoomViews room;
    // Without a running room the list is left as it is. Otherwise entry 0 is the default camera
    // and entry 1 + n belongs to view n.
    if (!g_ViewHooks.runningRoom(&room)) return;
    m_roomCameras[0] = g_DefaultCameraID == -1 ? nullptr : FindInSlots(g_DefaultCameraID);
    for (int32_t view = 0; view < kRoomViewCount; ++view)
    {
        const CViewVT* record = room.views[view];
        const int32_t id = record ? record->cameraID : -1;
        m_roomCameras[1 + view] = id == -1 ? nullptr : FindInSlots(id);
    }
}

void CCameraManager::StartRoom(int32_t hostObject)
{
    // The host is made once and then reused by later calls until EndRoom or Clean drops it.
    if (!m_pHostInstance)
    {
        // Kept alive by the collector's dynamic roots while a room runs.
        m_pHostInstance = new CInstance(0, 0, 0, hostObject, false);
        g_pCameraScriptInstance = m_pHostInstance;
    }
    BuildRoomCameraList();
}

void CCameraManager::DropHostInstance()
{
    CInstance* host = m_pHostInstance;
    m_pHostInstance = nullptr;
    g_pCameraScriptInstance = nullptr;
    // Deleted at once without the collector, else left to it.
    if (host && !g_fGarbageCollection) delete host;
}

void CCameraManager::EndRoom()
{
    DropHostInstance();
    for (int32_t slot = 0; slot < Capacity(); ++slot)
    {
        const CCamera* camera = m_cameras[size_t(slot)];
        if (camera && camera->m_madeForRoom && !camera->m_keepWithRoom) DestroyCamera(slot);
    }
    // Has to come after the loop, because each DestroyCamera builds the room list again.
    std::fill(std::begin(m_roomCameras), std::end(m_roomCameras), nullptr);
}

// Unlike DestroyCamera this does not ask about holds, so no camera script may be running when it
// is called.
void CCameraManager::DestroyAllCameras()
{
    for (CCamera*& camera : m_cameras)
    {
        delete camera;
        camera = nullptr;
    }
    m_pActiveCamera = nullptr;
    m_cacheIndex = -1;
    std::fill(std::begin(m_roomCameras), std::end(m_roomCameras), nullptr);
}

void CCameraManager::Clean()
{
    DestroyAllCameras();
    // Back to one empty slot and not to none, as doubling a capacity of 0 would never grow.
    m_cameras.assign(1, nullptr);
    DropHostInstance();
}

// ---------------------------------------------------------------------------------------------
// The camera section of the game-state save: the slot count, then each slot's flag and camera
// record (id, six matrices, nine numbers, target, three scripts, flat and dirty flags).

void CCamera::Serialize(SaveWriter& out) const
{
    // DeSerialize reads the fields in this same order, so a change here needs the matching change
    // there.
    out.S32(m_id);
    for (const qxMatrix* matrix :
         {&m_projMat, &m_viewMat, &m_viewProjMat, &m_invProjMat, &m_invViewMat, &m_invViewProjMat})
        for (float element : matrix->m)
            out.F32(element);
    for (float field :
         {m_viewX, m_viewY, m_viewWidth, m_viewHeight, m_speedX, m_speedY, m_borderX, m_borderY, m_viewAngle})
        out.F32(field);
    out.S32(m_targetInstance);
    out.Script(m_beginScript);
    out.Script(m_endScript);
    out.Script(m_updateScript);
    out.Bool(m_is2D);
    out.Bool(m_viewDirty);
}

void CCameraManager::Serialize(SaveWriter& out) const
{
    out.S32(Capacity());
    for (const CCamera* camera : m_cameras)
    {
        // Empty slots are written too, so that each camera comes back under the id it had.
        out.Bool(camera != nullptr);
        if (camera) camera->Serialize(out);
    }
}

bool CCameraManager::DeSerialize(SaveReader& in)
{
    in.Record("cameras");
    int32_t slots = 0;
    constexpr int64_t kSlotMinBytes = 4; // a slot's flag
    // The count is checked before it sizes anything: 10 slots need at least 40 bytes of data.
    if (!in.S32(slots) || !in.Count(slots, kSlotMinBytes)) return false;
    // When the reader is not applying, the records are read and checked but the manager's cameras
    // stay untouched.
    if (in.Applying())
    {
        // The saved cameras replace every camera, in as many slots as were saved; the room
        // cameras are found again once the rooms are read.
        DestroyAllCameras();
        m_cameras.assign(size_t(std::max(slots, 1)), nullptr);
    }
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        bool present = false;
        if (!in.Bool(present)) return false;
        if (!present) continue;
        // Owned here until it is placed, so a return on bad data frees the half-read camera.
        auto camera = std::make_unique<CCamera>();
        int32_t id = -1;
        in.S32(id);
        // All six matrices are stored, and the flat flag with them, so they are read straight in
        // without a pass through StoreMatrices.
        for (qxMatrix* matrix : {&camera->m_projMat, &camera->m_viewMat, &camera->m_viewProjMat,
                                 &camera->m_invProjMat, &camera->m_invViewMat, &camera->m_invViewProjMat})
            for (float& element : matrix->m)
                in.F32(element);
        for (float* field : {&camera->m_viewX, &camera->m_viewY, &camera->m_viewWidth, &camera->m_viewHeight,
                             &camera->m_speedX, &camera->m_speedY, &camera->m_borderX, &camera->m_borderY,
                             &camera->m_viewAngle})
            in.F32(*field);
        in.S32(camera->m_targetInstance);
        for (RValue* script : {&camera->m_beginScript, &camera->m_endScript, &camera->m_updateScript})
        {
            int32_t index = -1;
            in.S32(index);
            script->val = double(index); // a real, as a new camera's -1 is
        }
        in.Bool(camera->m_is2D);
        in.Bool(camera->m_viewDirty);
        // One test covers all the reads of the record, before the camera can be placed.
        if (in.Failed()) return false;
        // Lookups go straight to slot `id`, so a record with id 3 in slot 5 is rejected.
        if (id != slot) return in.Fail();
        if (in.Applying()) AddCameraToList(camera.release(), id);
    }
    return true;
}
