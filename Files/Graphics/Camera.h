#pragma once
// Cameras: a camera turns a rectangle of the room (position, size, angle in degrees) into a view
// and a projection matrix for the renderer, follows a target instance with borders and speed
// limits, and runs up to three scripts (begin, end, update). Every camera belongs to the manager
// g_CM; a camera's id is its slot in the manager. Room code makes one camera per view of each room
// template, clones them for the running room, updates them each step and applies one before
// drawing each view; scripts reach them through the camera_* built-ins. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/Instance/GCProxy.h"
#include "Platform/Matrix.h"

class CCamera;
class CInstance;
struct CViewVT;
class SaveWriter;
class SaveReader;

// The collector's view of a camera whose scripts hold a method: a global object while its camera
// lives, whose marking reaches the three script values. Made on the first method stored.
class Camera_GCProxy : public GCProxy
{
public:
    CCamera* m_pCamera; // null once detached

    explicit Camera_GCProxy(CCamera* camera) : m_pCamera(camera) {}
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Forgets the camera and stops being a global object; the collector frees it later.
    void Detach();
};

class CCamera
{
public:
    Camera_GCProxy* m_pProxy = nullptr;
    // Row-major, row vectors (a point is multiplied on the left). The inverse view's elements
    // 12-14 are the camera's position.
    qxMatrix m_projMat, m_viewMat, m_viewProjMat, m_invProjMat, m_invViewMat, m_invViewProjMat;
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0; // room pixels
    float m_speedX = 0, m_speedY = 0;   // largest move per update while following; < 0 no limit
    float m_borderX = 0, m_borderY = 0; // how near the target may come to the edge
    float m_viewAngle = 0;              // degrees
    int32_t m_targetInstance = -1;      // -1 none, an object index, or an instance id from 100000
    int32_t m_id = -1;                  // the slot, -1 until placed
    // -1 (a real) none, a script index, or a method value. Set through the setters only.
    RValue m_beginScript, m_endScript, m_updateScript;
    bool m_is2D = true;          // flat, axis-looking view and projection
    bool m_viewDirty = false;    // rebuild from position, size and angle before use
    bool m_madeForRoom = false;  // cloned for a view of the running room: destroyed at room end
    bool m_keepWithRoom = false; // ... unless the room is persistent

    // A camera as CCameraManager::CreateCamera makes it, not yet placed: identity view and
    // projection (and their inverses), zero view-projection and inverse, every number 0, target
    // and scripts -1, flat, not dirty.
    CCamera();
    // Detaches the proxy and releases the scripts.
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // A flat view and orthographic projection (perspective with Build3DView) centred on (cx, cy)
    // in room pixels; clears the dirty flag.
    void Build2DView(float cx, float cy);
    void Build3DView(float cx, float cy);
    // Build3DView when the projection is a perspective one, else Build2DView, around the view
    // area's centre.
    void BuildView();
    bool IsOrthoProj() const { return m_projMat.m[11] == 0; }
    // Rebuilds when dirty, publishes the view area (g_ViewArea*, SetViewExtents) and hands the
    // view and projection (flipped upright unless a render target is bound) to the renderer.
    void ApplyMatrices();
    // Runs the update script, or else follows the target; then rebuilds when dirty.
    void CameraUpdate();
    void Begin();
    void End();
    // Runs one script value (a method with the host instance as self; a script index with
    // Current_Object the camera's id), holding the camera meanwhile under the name `holder` (the
    // script cannot destroy it). False for -1 (nothing run). A script's runtime error passes
    // through.
    bool ExecuteScript(const RValue& script, const char* holder);

    // Store a matrix and its inverse, recompute the view-projection and its inverse and the flat
    // flag; the dirty flag is left alone.
    void SetViewMat(const qxMatrix& matrix);
    void SetProjMat(const qxMatrix& matrix);
    // The projection ApplyMatrices hands on: upside down (second column negated) unless a render
    // target is bound.
    qxMatrix GetAppliedProjMat() const;
    // Recomputes the flat flag from the matrices.
    void Update2D();
    // Store a script value (a method makes the collector proxy first).
    void SetBeginScript(const RValue& script);
    void SetEndScript(const RValue& script);
    void SetUpdateScript(const RValue& script);
    void SetViewDirty() { m_viewDirty = true; }
    bool IsViewDirty() const { return m_viewDirty; }
    bool Is2D() const { return m_is2D; }
    int32_t GetID() const { return m_id; }
    const qxMatrix& GetInvViewProjMat() const { return m_invViewProjMat; }
    // Inverse-view elements 12-14; view elements (2, 6, 10) and (1, 5, 9) normalised.
    qxVector3 GetCamPos() const;
    qxVector3 GetCamDir() const;
    qxVector3 GetCamUp() const;
    // Copies the six matrices, view x, y, width, height and angle; nothing else.
    void CopyFrom(const CCamera& other);
    // Hands the three script values to the collector's pending marks.
    void Mark4GC();

    // One camera record of the game-state save.
    void Serialize(SaveWriter& out) const;

private:
    // Stores the matrices given (with their inverses), then the view-projection, its inverse and
    // the flat flag: a build sets both at once.
    void StoreMatrices(const qxMatrix* view, const qxMatrix* projection);
    void StoreScript(RValue& slot, const RValue& script);
    // Follows the target once and rebuilds around the new position.
    void FollowTarget();
};

class CCameraManager
{
public:
    static constexpr int32_t kRoomCameras = 9; // the default camera, then views 0-7

    CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // A new camera in the first empty slot (the slots double when full); owned by the manager.
    CCamera* CreateCamera();
    // The camera of `id`: the cached slot, the room cameras, then the slots. Null for -1, an id
    // without a camera and a destroyed camera's id.
    CCamera* GetCamera(int32_t id);
    // The slot of `id`, -1 when no camera has it.
    int32_t FindCameraInList(int32_t id);
    // Destroys the camera of `id` (nothing for an id without one); an active camera destroyed
    // leaves none active. Refused (the error "<row>: the camera is in use by <holder>", nothing
    // changed) while a built-in or a camera script that runs script code holds the camera.
    void DestroyCamera(int32_t id);
    CCamera* GetActiveCamera() const { return m_pActiveCamera; }
    void SetActiveCamera(int32_t id);
    // A copy of camera `id` under a new id with the room-clone flag set; null when none.
    CCamera* CloneCamera(int32_t id);
    // A camera for a room view read from the data file (its area, speeds, borders, followed
    // object; angle 0), built flat around the area's centre. Null for a null view.
    CCamera* CreateCameraFromView(const CViewVT* view);
    // Places `camera` (taken over) in slot `id`, or like CreateCamera for -1; the slots grow to
    // twice their count, or to id + 16 when id is at least twice it. A camera already there is
    // destroyed. A null camera is ignored; for another negative id the camera is destroyed.
    void AddCameraToList(CCamera* camera, int32_t id);
    // While a room runs: entry 0 the default camera, entries 1-8 the cameras of its views 0-7.
    void BuildRoomCameraList();
    // Room start: the host instance (made when missing, an instance of object `hostObject`), then
    // the room cameras.
    void StartRoom(int32_t hostObject);
    // Room end: the host instance dropped, the room clones that are not kept destroyed, the
    // room cameras cleared.
    void EndRoom();
    // Destroys every camera and goes back to one empty slot; no active camera, host instance,
    // cache or room camera is left.
    void Clean();
    // The slot count and the camera in each slot (null for an empty one).
    int32_t Capacity() const { return int32_t(m_cameras.size()); }
    CCamera* Slot(int32_t slot) const { return m_cameras[size_t(slot)]; }
    CInstance* HostInstance() const { return m_pHostInstance; }

    // The camera section of the game-state save. DeSerialize reads and checks the whole section in the
    // checking pass, and in the applying pass replaces every camera with the saved ones
    // (same ids and slot count); the room cameras are rebuilt by the caller.
    void Serialize(SaveWriter& out) const;
    bool DeSerialize(SaveReader& in);

    // Registers the camera_* and view_* built-ins and makes the default camera.
    static void SetupKSCFunctions();

private:
    void DropHostInstance();
    // Destroys every camera; no active camera, cache or room camera is left.
    void DestroyAllCameras();
    // The camera of `id` in the slots (cache first), caching its slot; null when none.
    CCamera* FindInSlots(int32_t id);
    void Grow(int32_t capacity);

    CCamera* m_pActiveCamera = nullptr;
    CInstance* m_pHostInstance = nullptr;
    std::vector<CCamera*> m_cameras; // slot = id; null for an empty slot
    CCamera* m_roomCameras[kRoomCameras] = {};
    int32_t m_cacheIndex = -1;
};

// Moves a view area (top-left x, y; width × height room pixels) after `target` (an object
// index, or an instance id from 100000): the first instance of it that is neither marked nor
// deactivated is kept at least `border` from the edges (centred when the border is half the size
// or more), the area stays inside the running room, and it moves at most `speed` per call (no
// limit below 0). False, with x and y unchanged, when no such instance exists.
bool FollowTarget(int32_t target, float width, float height, float borderX, float borderY, float speedX,
                  float speedY, float& x, float& y);

extern CCameraManager& g_CM;
// The camera drawn through when the room's views are disabled; -1 until made.
extern int32_t g_DefaultCameraID;
