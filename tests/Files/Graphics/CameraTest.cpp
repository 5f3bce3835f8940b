// Cameras and the camera manager: a new camera's state, slots and lookups, following a target,
// update scripts, the view area a camera publishes, clones and the room's end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CameraWorld.h"
#include "Files/Graphics/Graphics_View.h"

namespace
{
using Cameras = CameraWorld;

bool IsIdentity(const qxMatrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

bool IsZero(const qxMatrix& m)
{
    for (float element : m.m)
        if (element != 0) return false;
    return true;
}

TEST_F(Cameras, ANewCameraIsFlatUnbuiltAndFollowsNothing)
{
    const CCamera* camera = g_CM.CreateCamera();
    EXPECT_TRUE(IsIdentity(camera->m_viewMat));
    EXPECT_TRUE(IsIdentity(camera->m_projMat));
    EXPECT_TRUE(IsIdentity(camera->m_invViewMat));
    EXPECT_TRUE(IsZero(camera->m_viewProjMat));
    EXPECT_TRUE(IsZero(camera->m_invViewProjMat));
    EXPECT_TRUE(camera->Is2D());
    EXPECT_FALSE(camera->IsViewDirty());
    EXPECT_EQ(camera->m_targetInstance, -1);
    EXPECT_EQ(camera->m_speedX, 0);
    for (const RValue* script : {&camera->m_beginScript, &camera->m_endScript, &camera->m_updateScript})
    {
        EXPECT_EQ(KIND_RValue(script), VALUE_REAL);
        EXPECT_EQ(script->val, -1);
    }
    // A perspective projection is not flat; setting the matrices leaves the dirty flag alone.
    CCamera* perspective = Camera(0, 0, 320, 240);
    perspective->SetViewDirty();
    qxMatrix projection;
    qxMatrix::PerspectiveLH(projection, 1, -0.75f, 1, 32000);
    perspective->SetProjMat(projection);
    EXPECT_FALSE(perspective->Is2D());
    EXPECT_FALSE(perspective->IsOrthoProj());
    EXPECT_TRUE(perspective->IsViewDirty());
}

TEST_F(Cameras, SlotsAreFirstEmptyAndGrowByDoublingOrPastAFarId)
{
    EXPECT_EQ(g_CM.Capacity(), 1);
    for (int32_t id : {0, 1, 2})
        EXPECT_EQ(g_CM.CreateCamera()->GetID(), id);
    EXPECT_EQ(g_CM.Capacity(), 4);
    g_CM.DestroyCamera(1);
    EXPECT_EQ(g_CM.CreateCamera()->GetID(), 1); // the first empty slot
    g_CM.AddCameraToList(new CCamera(), 5);     // below twice the slots: twice the slots
    EXPECT_EQ(g_CM.Capacity(), 8);
    g_CM.AddCameraToList(new CCamera(), 40); // at least twice: the id and 16 more
    EXPECT_EQ(g_CM.Capacity(), 56);
    EXPECT_EQ(g_CM.GetCamera(40)->GetID(), 40);
    // A camera placed over another replaces it; a null camera or a negative id places nothing.
    auto* replacement = new CCamera();
    g_CM.AddCameraToList(replacement, 5);
    EXPECT_EQ(g_CM.GetCamera(5), replacement);
    g_CM.AddCameraToList(nullptr, 6);
    g_CM.AddCameraToList(new CCamera(), -7);
    EXPECT_EQ(g_CM.GetCamera(6), nullptr);
    EXPECT_EQ(g_CM.Capacity(), 56);
}

TEST_F(Cameras, LookupsFindNoDestroyedCamera)
{
    CCamera* a = g_CM.CreateCamera();
    CCamera* b = g_CM.CreateCamera();
    EXPECT_EQ(g_CM.GetCamera(-1), nullptr);
    EXPECT_EQ(g_CM.GetCamera(7), nullptr);
    EXPECT_EQ(g_CM.GetCamera(1), b);
    EXPECT_EQ(g_CM.FindCameraInList(1), 1);
    EXPECT_EQ(g_CM.FindCameraInList(-1), -1);

    // The default camera and the room's view cameras are the room camera entries.
    g_DefaultCameraID = a->GetID();
    Run_Room->m_pViews[3]->cameraID = b->GetID();
    g_CM.StartRoom(g_DummyObjectIndex);
    EXPECT_NE(g_CM.HostInstance(), nullptr);
    g_CM.SetActiveCamera(a->GetID());
    EXPECT_EQ(g_CM.GetActiveCamera(), a);
    g_CM.DestroyCamera(a->GetID()); // the active camera, the default one and the cached one
    EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CM.GetCamera(0), nullptr);
    // Entry 0 stays empty until the default id names a camera again.
    const CCamera* c = g_CM.CreateCamera();
    EXPECT_EQ(c->GetID(), 0);
    g_DefaultCameraID = -1;
    g_CM.BuildRoomCameraList();
    g_DefaultCameraID = 0;
    EXPECT_EQ(g_CM.GetCamera(0), c);
    g_CM.DestroyCamera(b->GetID());
    EXPECT_EQ(g_CM.GetCamera(1), nullptr);
    g_CM.EndRoom();
    EXPECT_EQ(g_CM.HostInstance(), nullptr);
}

struct FollowCase
{
    const char* what;
    float border, speed, width, height; // of the view
    float x, y;                         // the instance
    float endX, endY;                   // the view's start afterwards (it starts at 300, 300)
};

TEST_F(Cameras, FollowingKeepsTheTargetInsideTheBorders)
{
    const FollowCase cases[] = {
        {"speed 0 holds the view", 32, 0, 200, 100, 700, 600, 300, 300},
        {"a negative speed jumps", 32, -1, 200, 100, 700, 600, 532, 532},
        {"speed 4 moves 4", 32, 4, 200, 100, 700, 600, 304, 304},
        {"inside the borders stays", 32, -1, 200, 100, 400, 350, 300, 300},
        {"past the top left edge", 32, -1, 200, 100, 310, 320, 278, 288},
        {"a border of half the size centres", 100, -1, 200, 200, 700, 600, 600, 500},
        {"not left of or above the room", 32, -1, 200, 100, 5, 5, 0, 0},
        {"a view larger than the room", 0, -1, 1200, 900, 10, 10, -200, -100},
        {"positions are floored", 0, -1, 200, 100, 600.9f, 500.9f, 400, 400},
    };
    CInstance* target = Spawn(0, 100001);
    for (const FollowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCamera* camera = Camera(300, 300, c.width, c.height);
        camera->m_borderX = camera->m_borderY = c.border;
        camera->m_speedX = camera->m_speedY = c.speed;
        camera->m_targetInstance = 0;
        target->SetPosition(c.x, c.y);
        camera->CameraUpdate();
        EXPECT_EQ(camera->m_viewX, c.endX);
        EXPECT_EQ(camera->m_viewY, c.endY);
        // The view is rebuilt around its new centre at once.
        EXPECT_NEAR(camera->GetCamPos().x, c.endX + c.width / 2, 1e-3);
        EXPECT_NEAR(camera->GetCamPos().y, c.endY + c.height / 2, 1e-3);
        g_CM.DestroyCamera(camera->GetID());
    }
}

TEST_F(Cameras, TargetsThatFollowNothing)
{
    CInstance* marked = Spawn(0, 100001);
    marked->SetPosition(900, 700);
    marked->m_InstFlags |= INSTANCE_MARKED;
    CInstance* live = Spawn(0, 100002);
    live->SetPosition(900, 700);
    const struct
    {
        const char* what;
        int32_t target;
        bool moves;
    } cases[] = {
        {"the first counting instance of the object", 0, true},
        {"an instance by id", 100002, true},
        {"a marked instance by id", 100001, false},
        {"no instance of that id", 100009, false},
        {"an index naming no object type", 5, false},
        {"none", -1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCamera* camera = Camera(0, 0, 200, 100);
        camera->m_speedX = camera->m_speedY = -1;
        camera->m_targetInstance = c.target;
        camera->CameraUpdate();
        EXPECT_EQ(camera->m_viewX != 0, c.moves);
        g_CM.DestroyCamera(camera->GetID());
    }
    // An update script other than -1 stops following, even one naming no script.
    CCamera* scripted = Camera(0, 0, 200, 100);
    scripted->m_speedX = scripted->m_speedY = -1;
    scripted->m_targetInstance = 0;
    RValue script{};
    script.kind = VALUE_REAL;
    script.val = 99;
    scripted->SetUpdateScript(script);
    g_CM.StartRoom(g_DummyObjectIndex);
    scripted->CameraUpdate();
    EXPECT_EQ(scripted->m_viewX, 0);
    g_CM.EndRoom();
}

TEST_F(Cameras, ApplyingPublishesTheViewAreaAndTheUprightProjection)
{
    CCamera* camera = Camera(100, 50, 320, 240);
    camera->ApplyMatrices();
    EXPECT_NEAR(g_ViewAreaX, 100, 1e-3);
    EXPECT_NEAR(g_ViewAreaY, 50, 1e-3);
    EXPECT_NEAR(g_ViewAreaW, 320, 1e-3);
    EXPECT_NEAR(g_ViewAreaH, 240, 1e-3);
    EXPECT_NEAR(g_ViewAreaA, 0, 1e-3);
    EXPECT_EQ(g_roomExtents.left, 99);
    EXPECT_EQ(g_roomExtents.right, 420);

    // A turned view reports its angle measured the other way round; a dirty one is rebuilt.
    camera->m_viewAngle = 30;
    camera->SetViewDirty();
    camera->ApplyMatrices();
    EXPECT_FALSE(camera->IsViewDirty());
    EXPECT_NEAR(g_ViewAreaA, 330, 1e-3);
    EXPECT_NEAR(g_ViewAreaW, 320, 1e-3);

    // A perspective camera shows the whole room.
    qxMatrix projection;
    qxMatrix::PerspectiveLH(projection, 1, -0.75f, 1, 32000);
    camera->SetProjMat(projection);
    camera->ApplyMatrices();
    EXPECT_EQ(g_ViewAreaW, 1000);
    EXPECT_EQ(g_ViewAreaH, 800);

    // The back buffer gets the projection upside down; a bound render target the projection.
    const int32_t target = g_RenderTargetActive;
    g_RenderTargetActive = 1;
    const qxMatrix flipped = camera->GetAppliedProjMat();
    g_RenderTargetActive = -1;
    const qxMatrix upright = camera->GetAppliedProjMat();
    g_RenderTargetActive = target;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(flipped.m[i], i % 4 == 1 ? -upright.m[i] : upright.m[i]) << i;
}

TEST_F(Cameras, ClonesAreRoomCamerasThatEndWithTheRoomUnlessKept)
{
    CCamera* source = Camera(10, 20, 300, 200, 15);
    source->m_targetInstance = 100001;
    source->m_speedX = 4;
    source->SetViewDirty();
    CCamera* clone = g_CM.CloneCamera(source->GetID());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetID(), source->GetID());
    EXPECT_FALSE(clone->IsViewDirty());
    EXPECT_TRUE(clone->m_madeForRoom);
    EXPECT_EQ(clone->m_targetInstance, 100001);
    EXPECT_EQ(clone->m_speedX, 4);
    EXPECT_EQ(std::memcmp(&clone->m_viewMat, &source->m_viewMat, sizeof(qxMatrix)), 0);
    EXPECT_EQ(g_CM.CloneCamera(77), nullptr);

    CCamera* kept = g_CM.CloneCamera(source->GetID());
    kept->m_keepWithRoom = true;
    const int32_t cloneId = clone->GetID(), keptId = kept->GetID();
    g_CM.StartRoom(g_DummyObjectIndex);
    g_CM.EndRoom();
    EXPECT_EQ(g_CM.GetCamera(cloneId), nullptr);
    EXPECT_EQ(g_CM.GetCamera(keptId), kept);
    EXPECT_EQ(g_CM.GetCamera(source->GetID()), source);
    // A kept clone's copy is kept too.
    EXPECT_TRUE(g_CM.CloneCamera(keptId)->m_keepWithRoom);
}
} // namespace
