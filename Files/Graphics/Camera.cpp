#include "Files/Graphics/Camera.h"

#include <cmath>

CCameraManager g_CM;

void CCamera::BuildFromView()
{
    // Clip (u, v) -> centre + R(angle) (u w/2, v h/2): (-1, +1) is the corner the view's first
    // quad corner names, and a positive angle turns the area as the older view quads do.
    const float radians = m_viewAngle * 0.017453294f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float halfW = m_viewWidth / 2, halfH = m_viewHeight / 2;
    m_invViewProj = qxMatrix{};
    m_invViewProj.m[0] = halfW * c;
    m_invViewProj.m[1] = halfW * s;
    m_invViewProj.m[4] = -halfH * s;
    m_invViewProj.m[5] = halfH * c;
    m_invViewProj.m[10] = 1;
    m_invViewProj.m[12] = m_viewX + halfW;
    m_invViewProj.m[13] = m_viewY + halfH;
    m_invViewProj.m[15] = 1;
}

void CCamera::CameraUpdate()
{
    m_viewDirty = false;
    ++m_updates;
    if (!m_matrixSet) BuildFromView();
}

void CCamera::SetInvViewProjMat(const qxMatrix& matrix)
{
    m_invViewProj = matrix;
    m_matrixSet = true;
}

void CCamera::SetView(float x, float y, float width, float height, float angle)
{
    m_viewX = x;
    m_viewY = y;
    m_viewWidth = width;
    m_viewHeight = height;
    m_viewAngle = angle;
    m_matrixSet = false;
    BuildFromView();
}

CCamera* CCameraManager::CreateCamera()
{
    auto* camera = new CCamera();
    camera->m_id = m_nextId++;
    if (int32_t(m_cameras.size()) <= camera->m_id) m_cameras.resize(size_t(camera->m_id) + 1, nullptr);
    m_cameras[size_t(camera->m_id)] = camera;
    camera->SetView(0, 0, 640, 480, 0);
    return camera;
}

CCamera* CCameraManager::CreateCameraFromView(float x, float y, float width, float height, float borderX,
                                              float borderY, float speedX, float speedY, int32_t followed)
{
    CCamera* camera = CreateCamera();
    camera->SetView(x, y, width, height, 0);
    camera->m_borderX = borderX;
    camera->m_borderY = borderY;
    camera->m_speedX = speedX;
    camera->m_speedY = speedY;
    camera->m_targetInstance = followed;
    camera->m_madeForRoom = true;
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id)
{
    const CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CCamera* camera = CreateCamera();
    const int32_t newId = camera->m_id;
    *camera = *source;
    camera->m_id = newId;
    camera->m_updates = 0;
    return camera;
}

CCamera* CCameraManager::GetCamera(int32_t id) const
{
    if (id < 0 || id >= int32_t(m_cameras.size())) return nullptr;
    return m_cameras[size_t(id)];
}

void CCameraManager::DestroyCamera(int32_t id)
{
    CCamera* camera = GetCamera(id);
    if (!camera) return;
    delete camera;
    m_cameras[size_t(id)] = nullptr;
}

void CCameraManager::StartRoom() {}

void CCameraManager::EndRoom()
{
    for (size_t id = size_t(m_firstRoomSlot); id < m_cameras.size(); ++id)
    {
        CCamera*& camera = m_cameras[id];
        if (!camera || !camera->m_madeForRoom) continue;
        if (camera->m_keepWithRoom)
        {
            camera->m_keepWithRoom = 0;
            continue;
        }
        delete camera;
        camera = nullptr;
    }
}

void CCameraManager::SetFirstFreeId()
{
    if (m_nextId < int32_t(m_cameras.size())) m_nextId = int32_t(m_cameras.size());
    m_firstRoomSlot = m_nextId;
}

void CCameraManager::Clean()
{
    for (CCamera* camera : m_cameras)
        delete camera;
    m_cameras.clear();
    m_nextId = 0;
    m_firstRoomSlot = 0;
}

int32_t CCameraManager::Count() const
{
    int32_t count = 0;
    for (const CCamera* camera : m_cameras)
        if (camera) ++count;
    return count;
}
