#pragma once
// A room's physics world and the bodies it holds for instances, as the instance and room code
// see them. The physics module provides the world; a room owns at most one. Main thread only.
#include <cstdint>

class CInstance;
class CPhysicsFixture;

// An instance's body in its room's world; deleting it destroys the body (and its joints) in
// the world of the current room.
class CPhysicsObject
{
public:
    CPhysicsObject() = default;
    virtual ~CPhysicsObject() = default;
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;
};

class CPhysicsWorld
{
public:
    explicit CPhysicsWorld(float pixelToMetre) : m_pixelToMetre(pixelToMetre) {}
    virtual ~CPhysicsWorld() = default;
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Creates (or extends) the instance's body with a fixture made from `fixture` at the local
    // offset (pixels), and stores the body in the instance. The fixture stays the caller's.
    virtual void CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY) = 0;
    // Destroys the body in this world and deletes it.
    virtual void DestroyBody(CPhysicsObject* body) = 0;
    // Steps the world once at `speed` steps per second; the world moves its instances and raises
    // their collision and End of Path events. `anyPath`: some instance follows a path.
    virtual void Update(int32_t speed, bool anyPath)
    {
        (void)speed;
        (void)anyPath;
    }

    float m_pixelToMetre; // metres per pixel
};
