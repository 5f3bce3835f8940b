// Copying instances, the debug listing, and physics bodies made in the running room's world.
#include <algorithm>

#include "Files/Code/RefString.h"
#include "Files/Code/VariableNames.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "InstanceWorld.h"
#include "support/CaptureConsole.h"

namespace
{
// Gives the copy and physics tests a started world holding one 16 by 16 sprite with its origin at
// (8, 8). The physics fixture below derives from this one, so its set-up and tear-down call
// through to these.
class InstanceCopyTest : public InstanceWorld
{
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_sprite = AddSprite({0, 0, 15, 15}, 8, 8, 3);
    }
    void TearDown() override
    {
        // The dump test turns this global on. Resetting it here rather than in the test keeps it
        // from leaking into later tests when an assertion ends that one early.
        g_subFunctionsOption = false;
        InstanceWorld::TearDown();
    }
    int32_t m_sprite = -1;
};

// The source gets values that a new instance does not have, so a field that Assign skipped would
// show up as its default.
TEST_F(InstanceCopyTest, AssignCopiesStateIdAndFlagsButNotTheCreateCounterOrPathOrigin)
{
    AddType(0, "oSource", m_sprite);
    AddType(1, "oTarget");
    // A new instance takes its counter from this static at construction. The source gets 5 and the
    // copy 9, so the 9 checked below cannot have come from Assign.
    CInstance::ms_CurrentCreateCounter = 5;
    CInstance* source = Spawn(0, 100007, 30, 40);
    CInstance::ms_CurrentCreateCounter = 9;
    // Outside the room: the copy takes the source's id, which the room's id map holds already.
    auto* copy = new CInstance(0, 0, 100008, 1, true);
    // The static outlives the test, so it goes back to 0 once both instances exist.
    CInstance::ms_CurrentCreateCounter = 0;

    const int32_t line = AddPath(0, 0, 100, 0);
    // The relative start takes the source's place, (30, 40), as the path origin. That differs from
    // the 0 of a new instance, so the origin checks below can tell a copied value from an
    // untouched one.
    source->Assign_Path(line, 4, 1, 0, true, PATH_END_REVERSE);
    source->SetPathPosition(0.25f);
    source->m_pPathAndTimeline->m_timelineIndex = 3;
    source->SetTimer(4, 77);
    source->SetHspeed(3);
    source->m_ImageBlend = 0x123456;
    source->m_LayerID = 12;
    source->m_InstFlags |= INSTANCE_CREATED | INSTANCE_OUTSIDE_ROOM | INSTANCE_IN_SEQUENCE;
    // Has to come before Assign, so that the source holds a computed box for the copy to take
    // over.
    source->Compute_BoundingBox(false);

    copy->Assign(source, true);

    EXPECT_EQ(copy->m_ID, 100007);
    EXPECT_EQ(copy->m_InstFlags, source->m_InstFlags);
    EXPECT_EQ(copy->m_CreateCounter, 9);
    EXPECT_EQ(copy->m_ObjectIndex, 0);
    EXPECT_EQ(copy->m_pObject, source->m_pObject);
    // Changing the type also moves the copy between instance lists: type 0 now counts the source
    // and the copy, and type 1, with which the copy was constructed, no longer lists it.
    EXPECT_EQ(source->m_pObject->m_Instances.m_Count, 2);
    EXPECT_FALSE(OnOwnList(Object_GetType(1), copy));
    EXPECT_EQ(copy->m_SpriteIndex, m_sprite);
    EXPECT_EQ(copy->m_x, 30.0f);
    EXPECT_EQ(copy->m_hspeed, 3.0f);
    EXPECT_EQ(copy->m_ImageBlend, 0x123456u);
    EXPECT_EQ(copy->m_bbox, source->m_bbox);
    EXPECT_EQ(copy->GetTimer(4), 77);
    EXPECT_EQ(copy->m_LayerID, 12);
    ASSERT_NE(copy->m_pPathAndTimeline, nullptr);
    EXPECT_EQ(copy->m_pPathAndTimeline->m_pathIndex, line);
    EXPECT_EQ(copy->m_pPathAndTimeline->m_pathPosition, 0.25f);
    EXPECT_EQ(copy->m_pPathAndTimeline->m_pathEndAction, PATH_END_REVERSE);
    EXPECT_EQ(copy->m_pPathAndTimeline->m_timelineIndex, 3);
    // The path index, position and end action went across, but the origin did not: 30 in the
    // source, still 0 in the copy.
    EXPECT_EQ(source->m_pPathAndTimeline->m_pathXStart, 30.0f);
    EXPECT_EQ(copy->m_pPathAndTimeline->m_pathXStart, 0.0f);
    EXPECT_EQ(copy->m_pPathAndTimeline->m_pathYStart, 0.0f);
    // No room owns the copy, so the test deletes it. Its destructor must take it off the list it
    // was moved to, which brings the count for type 0 from 2 back to 1.
    delete copy;
    EXPECT_EQ(source->m_pObject->m_Instances.m_Count, 1);
}

TEST_F(InstanceCopyTest, AssignSharesStringsWithOneMoreReference)
{
    AddType(0, "oHolder");
    CInstance* source = Spawn(0, 100001);
    CInstance copy(0, 0, 100002, 0, false);
    QXCreateString(source->FindOrAllocValue("label"), "campfire");
    // A borrowed pointer that holds no reference of its own. It stays valid to the end of the test
    // because the source's variable keeps the string alive.
    RefString* text = source->FindValue("label")->pRefString;
    ASSERT_EQ(text->m_refCount.load(), 1);

    copy.Assign(source, false);

    RValue* copied = copy.FindValue("label");
    ASSERT_EQ(KIND_RValue(copied), uint32_t(VALUE_STRING));
    EXPECT_EQ(copied->pRefString, text);
    // Both variables point at one string object, so the count goes from 1 to 2 and no text is
    // duplicated.
    EXPECT_EQ(text->m_refCount.load(), 2);

    // Overwriting the copy's variable gives up its reference and puts a new string in its place.
    // The shared text is not edited, so the source still reads "campfire" and is its sole holder
    // again.
    QXCreateString(copied, "canoe");
    EXPECT_STREQ(RValue_Text(source->FindValue("label")), "campfire");
    EXPECT_EQ(text->m_refCount.load(), 1);
}

TEST_F(InstanceCopyTest, DumpWritesTheFieldsInTheirFixedFormat)
{
    g_subFunctionsOption = true;
    CObjectVT* type = AddType(2, "oDumped", m_sprite);
    // Set before the spawn, because an instance takes its depth from the type when it is made; the
    // dump shows it as 5.000000.
    type->m_Depth = 5;
    CInstance* instance = Spawn(2, 100003, 10.5f, -4);
    instance->SetTimer(0, 30);
    // The box lines of the dump follow from this call. The left edge is 10.5 - 8 = 2.5, rounded
    // half to even to 2; the right edge is 2.5 + 16 = 18.5, rounded to 18, less 1, which is 17.
    // Vertically, -4 - 8 = -12 and -12 + 16 - 1 = 3.
    instance->Compute_BoundingBox(false);

    CaptureConsole console;
    instance->Dump(&console);
    std::string expected = "i_id                   = 100003\n"
                           "i_spriteindex          = 0(__newsprite0)\n"
                           "i_imageindex           = 0.000000\n"
                           "i_imagespeed           = 1.000000\n"
                           "i_imagescalex          = 1.000000\n"
                           "i_imagescaley          = 1.000000\n"
                           "i_imageangle           = 0.000000\n"
                           "i_imagealpha           = 1.000000\n"
                           "i_imageblend           = 16777215\n"
                           "i_maskindex            = -1\n"
                           "i_depth                = 5.000000\n"
                           "i_x                    = 10.500000\n"
                           "i_y                    = -4.000000\n"
                           "i_xstart               = 10.500000\n"
                           "i_ystart               = -4.000000\n"
                           "i_xprevious            = 10.500000\n"
                           "i_yprevious            = -4.000000\n"
                           "i_direction            = 0.000000\n"
                           "i_speed                = 0.000000\n"
                           "i_friction             = 0.000000\n"
                           "i_gravitydir           = 270.000000\n"
                           "i_gravity              = 0.000000\n"
                           "i_hspeed               = 0.000000\n"
                           "i_vspeed               = 0.000000\n"
                           "i_bbox.left            = 2\n"
                           "i_bbox.right           = 17\n"
                           "i_bbox.top             = -12\n"
                           "i_bbox.bottom          = 3\n"
                           "i_objindex             = 2\n"
                           "i_timer[0]           = 30\n";
    // Alarms that were not set read -1. The gap after the bracket has a fixed width and is not
    // adjusted to the number of digits in the index.
    for (int alarm = 1; alarm < kInstanceAlarmCount; ++alarm)
        expected += "i_timer[" + std::to_string(alarm) + "]           = -1\n";
    EXPECT_EQ(console.text, expected);

    RValue* score = instance->FindOrAllocValue("score");
    score->kind = VALUE_REAL;
    score->val = 5;
    // Looking the name up creates the variable but gives it no value, and the dump leaves such
    // variables out. Only score follows the built-in fields, with its real value printed as 5,
    // without decimals.
    instance->FindOrAllocValue("unsetVariable");
    CaptureConsole withVariables;
    instance->Dump(&withVariables);
    EXPECT_EQ(withVariables.text, expected + "score = 5\n");
}

// Prepares a physics type and one instance of it, but no shape. A test first sets the shape and
// its points on m_type, then asks m_ball to create or rebuild its body in the room's world.
class PhysicsBodyTest : public InstanceCopyTest
{
protected:
    void SetUp() override
    {
        InstanceCopyTest::SetUp();
        // The first argument is the scale from pixels to metres, so a length of 10 pixels becomes
        // 1 metre in the expected values below.
        m_world = new CPhysicsWorld(0.1f, 60); // owned by the room
        Run_Room->m_pPhysicsWorld = m_world;
        m_type = AddType(0, "oBall", m_sprite);
        m_type->m_UsesPhysics = true;
        m_type->m_PhysicsDensity = 0.8f;
        m_type->m_PhysicsRestitution = 0.3f;
        m_type->m_PhysicsFriction = 0.6f;
        m_type->m_PhysicsLinearDamping = 0.15f;
        m_type->m_PhysicsAngularDamping = 0.25f;
        m_type->m_PhysicsGroup = 0x12345; // kept as 16 bits
        m_type->m_PhysicsSensor = true;
        m_type->m_PhysicsAwake = false;
        m_type->m_PhysicsKinematic = true;
        // Placed without a room, so each test makes the body itself.
        m_ball = new CInstance(0, 0, 100001, 0, true);
    }
    void TearDown() override
    {
        // No room owns the ball, so it is deleted here, before the base tear-down, while the world
        // and the type it points to still exist.
        delete m_ball;
        InstanceCopyTest::TearDown();
    }
    // Reads the pointer afresh on each call, since a rebuild replaces the body. Null means the
    // ball has none.
    CPhysicsObject* Body() const { return m_ball->m_pPhysicsObject; }

    CPhysicsWorld* m_world = nullptr;
    CObjectVT* m_type = nullptr;
    CInstance* m_ball = nullptr;
};

TEST_F(PhysicsBodyTest, PolygonsTakeTheTypeSettingsAndKeepTheirWindingWhenMirrored)
{
    // Clockwise on screen as stored; a mirrored outline would turn anti-clockwise (and be refused
    // as such) unless its points go in backwards.
    m_type->m_PhysicsShape = 1;
    // This triangle has its centroid at (20/3, 20/3) pixels, which is 2/3 of a metre on both axes
    // at a scale of 0.1. Mirroring an axis flips the sign of that coordinate. Mirroring both is a
    // half turn, which leaves the winding as it was.
    m_type->m_PhysicsShapePoints = {0, 0, 10, 0, 10, 20};
    struct Case
    {
        float xscale, yscale;
        float centreX, centreY; // metres
    } cases[] = {
        {1, 1, 2 / 3.0f, 2 / 3.0f},
        {-1, 1, -2 / 3.0f, 2 / 3.0f},
        {-1, -1, -2 / 3.0f, -2 / 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.xscale << ", " << c.yscale);
        m_ball->m_ImageScaleX = c.xscale;
        m_ball->m_ImageScaleY = c.yscale;
        // Rebuilding, not creating, replaces the body left by the previous pass.
        EXPECT_EQ(Raised([&] { m_ball->RebuildPhysicsBody(Run_Room); }), "");
        ASSERT_NE(Body(), nullptr);
        float x, y;
        Body()->GetLocalCenter(x, y);
        EXPECT_NEAR(x, c.centreX, 1e-5);
        EXPECT_NEAR(y, c.centreY, 1e-5);
        EXPECT_EQ(CPhysicsFixtureFactory::Count(), 0) << "the fixture goes back to the factory";
    }
    EXPECT_EQ(Body()->BodyType(), 2) << "a density makes it dynamic whatever the kinematic flag";
    // These read the body of the last pass. Density, restitution and friction belong to its
    // fixture, number 0, while damping and the sleeping state belong to the body itself.
    EXPECT_FLOAT_EQ(Body()->GetDensity(0), 0.8f);
    EXPECT_FLOAT_EQ(Body()->GetRestitution(0), 0.3f);
    EXPECT_FLOAT_EQ(Body()->GetFriction(0), 0.6f);
    EXPECT_FLOAT_EQ(Body()->GetLinearDamping(), 0.15f);
    EXPECT_FLOAT_EQ(Body()->GetAngularDamping(), 0.25f);
    EXPECT_FALSE(Body()->IsAwake());
}

TEST_F(PhysicsBodyTest, CircleScalesMayDifferByLessThanATenThousandth)
{
    m_type->m_PhysicsShape = 0;
    // The first pair is the offset of the circle and the third value its radius, all in pixels
    // before scaling.
    m_type->m_PhysicsShapePoints = {4, 6, 10, 0};
    const char* kScaleError =
        "Image scale for physics object using circle collision should not vary across axes: oBall\n";
    // The x scale stays at 2. A difference of 0.00005 is tolerated and the circle is scaled by 2.
    // A difference of 0.001 is an error: raised, it leaves no body; suppressed, the body is made
    // at scale 1 instead.
    struct Case
    {
        float yscale;
        bool suppressed;
        const char* error;
        float k; // 0: no body
    } cases[] = {
        {2, false, "", 2},
        {2.00005f, false, "", 2},
        {2.001f, false, kScaleError, 0},
        {2.001f, true, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.yscale << (c.suppressed ? " suppressed" : ""));
        // Both globals keep what the previous case left in them, so they are set again before the
        // call.
        Code_Error_Occured = false;
        g_fSuppressErrors = c.suppressed;
        m_ball->m_ImageScaleX = 2;
        m_ball->m_ImageScaleY = c.yscale;
        EXPECT_EQ(Raised([&] { m_ball->CreatePhysicsBody(Run_Room); }), c.error);
        // A suppressed error sets this flag in place of raising its text. An error that is raised
        // leaves it false.
        EXPECT_EQ(Code_Error_Occured, c.suppressed);
        EXPECT_EQ(CPhysicsFixtureFactory::Count(), 0);
        if (c.k == 0)
        {
            EXPECT_EQ(Body(), nullptr);
            continue;
        }
        ASSERT_NE(Body(), nullptr);
        // A circle of radius 0.1 × k × 10 metres; the body origin is the instance less the offset.
        const float radius = 0.1f * c.k * 10;
        // Mass is density times area: 0.8 × π × 2² is about 10.05 for k = 2, and 0.8 × π × 1²
        // about 2.51 for k = 1.
        EXPECT_NEAR(Body()->GetMass(), 0.8f * float(M_PI) * radius * radius, 1e-4);
        float x, y;
        Body()->GetPosition(x, y);
        EXPECT_FLOAT_EQ(x, 0.1f * 4 * c.k);
        EXPECT_FLOAT_EQ(y, 0.1f * 6 * c.k);
        // Without this the third case, which expects no body, would still find the one from the
        // second.
        m_ball->RebuildPhysicsBody(nullptr); // drops the body
    }
}

TEST_F(PhysicsBodyTest, ACircleWithoutItsTwoPointsMakesNoBody)
{
    m_type->m_PhysicsShape = 0;
    // Two values make only one point, the offset, so the radius is missing.
    m_type->m_PhysicsShapePoints = {4, 6};
    EXPECT_EQ(Raised([&] { m_ball->CreatePhysicsBody(Run_Room); }), "Corrupt shape data for oBall\n");
    // Unlike a scale mismatch, this error has no fallback when suppressed: the flag is set, but
    // there is still no body.
    g_fSuppressErrors = true;
    EXPECT_EQ(Raised([&] { m_ball->CreatePhysicsBody(Run_Room); }), "");
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_EQ(Body(), nullptr);
    EXPECT_EQ(CPhysicsFixtureFactory::Count(), 0);
}

TEST_F(PhysicsBodyTest, NoBodyWithoutPhysicsTypeSpriteRoomOrWorld)
{
    m_type->m_PhysicsShape = 1;
    // A valid triangle, so the shape cannot be the reason for a refusal.
    m_type->m_PhysicsShapePoints = {0, 0, 1, 0, 1, 1};
    CRoom worldless;
    m_ball->CreatePhysicsBody(&worldless);
    m_ball->CreatePhysicsBody(nullptr);
    m_ball->SetSpriteIndex(-1);
    m_ball->CreatePhysicsBody(Run_Room);
    // Put back so that the physics setting is the only thing missing in the next call.
    m_ball->SetSpriteIndex(m_sprite);
    m_type->m_UsesPhysics = false;
    m_ball->CreatePhysicsBody(Run_Room);
    // One check covers the four calls above, as a body made by any of them would still be
    // attached.
    EXPECT_EQ(Body(), nullptr);
    // With everything in place the same ball does get a body, which shows that the refusals came
    // from the missing parts.
    m_type->m_UsesPhysics = true;
    m_ball->CreatePhysicsBody(Run_Room);
    EXPECT_NE(Body(), nullptr);
}

TEST_F(PhysicsBodyTest, ATypeChangeRemakesTheBodyInTheRunningRoom)
{
    m_type->m_PhysicsShape = 1;
    m_type->m_PhysicsShapePoints = {0, 0, 1, 0, 1, 1};
    AddType(1, "oPlain", m_sprite);
    // Spawned into the running room, unlike m_ball, because the type change takes no room
    // argument.
    CInstance* instance = Spawn(1, 100002);
    instance->CreatePhysicsBody(Run_Room);
    EXPECT_EQ(instance->m_pPhysicsObject, nullptr);

    // The change of type alone makes the body; no separate create call is needed.
    instance->ChangeObjectIndex(0);
    EXPECT_NE(instance->m_pPhysicsObject, nullptr);

    instance->ChangeObjectIndex(1);
    EXPECT_EQ(instance->m_pPhysicsObject, nullptr);
    // The whole world can be expected empty because m_ball is never given a body in this test.
    EXPECT_EQ(m_world->FirstBody(), nullptr) << "the old body is gone from the world";
}
} // namespace
