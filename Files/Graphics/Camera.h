#pragma once
// Cameras as rooms and the frame loop see them: numbered cameras with a view area (room pixels),
// an angle (degrees), the instance they follow and an inverse view-projection matrix, kept by the
// camera manager g_CM. This is the renderer's null backend: no matrix reaches a GPU. A camera's
// inverse view-projection follows its view area until a caller sets one of its own; a camera can
// be marked out of date, and bringing it up to date (CameraUpdate) is counted. Main thread only.
#include <cstdint>
#include <vector>

#include "Platform/Matrix.h"

class CCamera
{
public:
    int32_t m_id = -1;
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 640, m_viewHeight = 480;
    float m_viewAngle = 0; // degrees
    float m_borderX = 0, m_borderY = 0, m_speedX = -1, m_speedY = -1;
    int32_t m_targetInstance = -1; // followed object index or instance id, -1 none
    bool m_madeForRoom = false;    // made from a room's view: dropped at room end unless kept
    uint8_t m_keepWithRoom = 0;    // set by the room end for the cameras of a persistent room
    bool m_viewDirty = false;
    int32_t m_updates = 0; // CameraUpdate calls

    int32_t GetID() const { return m_id; }
    // Whether the camera draws 2-D (orthographic); the null backend's cameras all do.
    bool Is2D() const { return true; }
    bool IsViewDirty() const { return m_viewDirty; }
    // Brings the view up to date: clears the dirty mark and rebuilds the inverse view-projection
    // from the view area unless one was set.
    void CameraUpdate();
    // The inverse view-projection as last built: a clip-space point (u, v) maps to
    // (u·m0 + v·m4 + m12, u·m1 + v·m5 + m13) in room pixels; (-1, +1) is the view area's
    // top-left corner before rotation about its centre by the view angle.
    const qxMatrix& GetInvViewProjMat() const { return m_invViewProj; }
    // Replaces the inverse view-projection; it no longer follows the view area.
    void SetInvViewProjMat(const qxMatrix& matrix);
    // Sets the view area (room pixels) and angle (degrees) and rebuilds the matrix from them.
    void SetView(float x, float y, float width, float height, float angle);

private:
    void BuildFromView();
    qxMatrix m_invViewProj{};
    bool m_matrixSet = false;
};

class CCameraManager
{
public:
    // A new camera with the next id (owned by the manager).
    CCamera* CreateCamera();
    // A new camera made for a room's view: its area, borders and speeds, angle 0 and the
    // followed instance.
    CCamera* CreateCameraFromView(float x, float y, float width, float height, float borderX, float borderY,
                                  float speedX, float speedY, int32_t followed);
    // A copy of camera `id` with a new id, or null when it does not exist.
    CCamera* CloneCamera(int32_t id);
    // The camera of `id`, null when none.
    CCamera* GetCamera(int32_t id) const;
    // The camera drawing the current view, null when none (always none in the null backend).
    CCamera* GetActiveCamera() const { return nullptr; }
    void DestroyCamera(int32_t id);
    // Room start: nothing more in the null backend than keeping the first room camera slot.
    void StartRoom();
    // Room end: destroys every camera made for a room whose keep flag is clear, from the first
    // room camera slot on (the cameras of room templates lie below it), and clears the keep
    // flags of the others.
    void EndRoom();
    // Moves the first free id past the last one handed out (after rooms are loaded); the first
    // room camera slot follows it.
    void SetFirstFreeId();
    // Destroys every camera; ids start again at 0.
    void Clean();
    int32_t Count() const;

private:
    std::vector<CCamera*> m_cameras; // slot = id, null when destroyed
    int32_t m_nextId = 0;
    int32_t m_firstRoomSlot = 0;
};

extern CCameraManager g_CM;
