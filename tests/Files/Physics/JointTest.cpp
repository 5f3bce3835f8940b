// Joints: ids, the value codes of each kind read and written, the limits, lengths and angles
// scripts rely on, gear joints, and joints that go with their bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "PhysicsTestWorld.h"

namespace
{
// Boxes are placed in pixels and joints in metres, ten pixels to the metre. Make builds a joint of
// a given kind and returns its id, and Joint turns the id into the object whose value codes the
// tests read and write.
class PhysicsJointTest : public PhysicsTestWorld
{
protected:
    void SetUp() override
    {
        PhysicsTestWorld::SetUp();
        Objects({Obj("oThing")});
        groundThing = Box(0, 0, 0, 10, 10, 0);
        ground = groundThing->m_pPhysicsObject;
        // Half sizes of 5 pixels make a box one metre square, which at density 1 weighs the 1 kg
        // that the reaction test counts on.
        hanging = Box(0, 0, 100, 5, 5, 1)->m_pPhysicsObject; // 1 kg
    }

    // A joint of each kind between the ground (at the origin) and the body 10 metres below it.
    int32_t Make(PhysicsJointKind kind)
    {
        switch (kind)
        {
        case kJointRevolute:
            // These limits go in as radians but read back in degrees through codes 19 and 20. The
            // weld below takes its 30 in degrees.
            return world->CreateRevoluteJoint(ground, hanging, 0, 0, -45 * 0.017453294f, 45 * 0.017453294f,
                                              true, 0, 0, false, false);
        case kJointPrismatic:
            return world->CreatePrismaticJoint(ground, hanging, 0, 10, 0, 1, -1, 1, false, 0, 0, false,
                                               false);
        case kJointDistance:
            return world->CreateDistanceJoint(ground, hanging, 0, 0, 0, 10, false);
        case kJointPulley:
            // The pulley's fixed points are (-2, 0) and (2, 0); the next two anchors are relative
            // to the bodies' centres. Side A is therefore 2 m long, and side B runs from (2, 0) to
            // the hanging body at (0, 10), hypot(2, 10) m.
            return world->CreatePulleyJoint(ground, hanging, -2, 0, 2, 0, 0, 0, 0, 0, 1, false);
        case kJointWheel:
            return world->CreateWheelJoint(ground, hanging, 0, 10, 0, 1, false, 0, 0, 0, 0, false);
        case kJointWeld:
            return world->CreateWeldJoint(ground, hanging, 0, 5, 30, 0, 0, false);
        case kJointFriction:
            return world->CreateFrictionJoint(ground, hanging, 0, 10, 0, 0, false);
        case kJointRope:
            return world->CreateRopeJoint(ground, hanging, 0, 0, 0, 10, 12, false);
        case kJointGear:
        {
            CPhysicsObject* other = Box(0, 100, 100, 5, 5, 1)->m_pPhysicsObject;
            // The two revolute joints are made just before the gear, so their ids are gear - 2 and
            // gear - 1. JointsGoWithTheirBodiesAndGearsWithTheirJoints relies on this.
            const int32_t first = Make(kJointRevolute);
            const int32_t second =
                world->CreateRevoluteJoint(ground, other, 10, 10, 0, 0, false, 0, 0, false, false);
            return world->CreateGearJoint(hanging, other, first, second, 2);
        }
        }
        return -1;
    }

    // Gives null once the joint is deleted, so tests look the id up again instead of keeping the
    // pointer across a deletion.
    static CPhysicsJoint* Joint(int32_t id) { return CPhysicsJointFactory::FindJoint(id); }

    // Kept beside its body because the last test deletes the body and must clear the instance's
    // pointer to it.
    CInstance* groundThing = nullptr;
    CPhysicsObject* ground = nullptr;
    CPhysicsObject* hanging = nullptr;
};

// The kinds the loops run over. A new kind needs a case in Make and an entry here, or the loops
// miss it.
constexpr PhysicsJointKind kKinds[] = {kJointRevolute, kJointPrismatic, kJointDistance,
                                       kJointPulley,   kJointGear,      kJointWheel,
                                       kJointWeld,     kJointFriction,  kJointRope};

TEST_F(PhysicsJointTest, IdsCountUpAndDeletingTwiceDoesNothing)
{
    const int32_t first = Make(kJointDistance);
    // Only a lower bound, as joints made earlier in the process may have moved the counter on.
    EXPECT_GE(first, 1);
    world->DeleteJoint(first);
    EXPECT_EQ(Joint(first), nullptr);
    world->DeleteJoint(first);
    // The freed id is not handed out again: the counter simply goes on.
    EXPECT_EQ(Make(kJointDistance), first + 1);
}

// Each settable code written with 2 and read back, on every kind: the kinds that have the value
// read it (lengths set in metres read in pixels, limits in degrees), the others read 0.
TEST_F(PhysicsJointTest, SettableCodesByKind)
{
    // Code 21 is a switch, so a written 2 reads back as 1. The pulley's 20 under code 15 is its
    // own 2 m side A, which happens to match the written 2 m.
    struct Code
    {
        int32_t code;
        std::map<PhysicsJointKind, float> reads; // kinds not listed read 0
    } codes[] = {
        {7, {{kJointRevolute, 2}, {kJointPrismatic, 2}, {kJointWheel, 2}}},
        {10, {{kJointRevolute, 2}, {kJointWheel, 2}}},
        {14, {{kJointPrismatic, 2}}},
        {15, {{kJointDistance, 20}, {kJointPulley, 20}}}, // a pulley's side A only reads
        {17, {{kJointDistance, 2}, {kJointWheel, 2}, {kJointWeld, 2}}},
        {18, {{kJointDistance, 2}, {kJointWheel, 2}, {kJointWeld, 2}}},
        {19, {{kJointRevolute, 2}}},
        {20, {{kJointRevolute, 2}}},
        {21, {{kJointRevolute, 1}}},
        {22, {{kJointRope, 20}}},
        {23, {{kJointFriction, 2}}},
        {24, {{kJointFriction, 2}}},
    };
    for (PhysicsJointKind kind : kKinds)
    {
        CPhysicsJoint* joint = Joint(Make(kind));
        ASSERT_NE(joint, nullptr) << kind;
        // The codes are written one after another to the same joint, so later ones meet earlier
        // values: code 19 raises the lower limit from -45 to 2, then code 20 brings the upper one
        // down to 2. Equal limits are accepted.
        for (const Code& c : codes)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " code " << c.code);
            joint->SetValue(c.code, 2);
            const auto reads = c.reads.find(kind);
            EXPECT_NEAR(joint->GetValue(c.code), reads == c.reads.end() ? 0 : reads->second, 1e-4);
        }
    }
}

TEST_F(PhysicsJointTest, ReadOnlyCodesByKind)
{
    for (PhysicsJointKind kind : kKinds)
    {
        SCOPED_TRACE(kind);
        const CPhysicsJoint* joint = Joint(Make(kind));
        // The values just outside the range of codes read 0 on every kind.
        for (int32_t code : {-1, 25})
            EXPECT_EQ(joint->GetValue(code), 0);
        // Anchors of every kind, in pixels.
        if (kind == kJointDistance || kind == kJointRope)
        {
            // Code 0 is the first anchor's x and code 3 the second anchor's y. Both kinds are made
            // with anchors at (0, 0) and (0, 10) m.
            EXPECT_NEAR(joint->GetValue(0), 0, 1e-4);
            EXPECT_NEAR(joint->GetValue(3), 100, 1e-4);
        }
        // Compares two truth values: the code must be non-zero on the named kind and zero on all
        // the others.
        EXPECT_EQ(joint->GetValue(16) != 0, kind == kJointPulley);
        EXPECT_EQ(joint->GetValue(8) != 0, kind == kJointWeld) << "a revolute joint starts at angle 0";
    }
    EXPECT_NEAR(Joint(Make(kJointDistance))->GetValue(15), 100, 1e-4) << "the anchors' distance";
    EXPECT_NEAR(Joint(Make(kJointPulley))->GetValue(15), 20, 1e-3);
    // Side B, from (2, 0) to (0, 10) m, in pixels.
    EXPECT_NEAR(Joint(Make(kJointPulley))->GetValue(16), std::hypot(20, 100), 1e-3);
    EXPECT_NEAR(Joint(Make(kJointWeld))->GetValue(8), 30 * -0.017453294f, 1e-6) << "degrees, negated";
    EXPECT_NEAR(Joint(Make(kJointRope))->GetValue(22), 120, 1e-4);
}

TEST_F(PhysicsJointTest, LimitsLengthsAndAnglesAsScriptsUseThem)
{
    CPhysicsJoint* revolute = Joint(Make(kJointRevolute));
    EXPECT_NEAR(revolute->GetValue(19), -45, 1e-3);
    EXPECT_NEAR(revolute->GetValue(20), 45, 1e-3);
    revolute->SetValue(19, -30);
    EXPECT_NEAR(revolute->GetValue(19), -30, 1e-3);
    EXPECT_NEAR(revolute->GetValue(20), 45, 1e-3) << "the other limit stays";
    // 60 exceeds the upper limit of 45, so the lower one stays at -30. The exact text checked
    // below also shows that the valid change before it wrote nothing.
    revolute->SetValue(19, 60); // above the upper limit: refused
    EXPECT_NEAR(revolute->GetValue(19), -30, 1e-3);
    EXPECT_EQ(debug.text, "a joint's lower limit lies above its upper limit\n");
    // Code 8 cannot be set: the joint still reads its angle of 0.
    revolute->SetValue(8, 1);
    EXPECT_EQ(revolute->GetValue(8), 0);

    CPhysicsJoint* distance = Joint(Make(kJointDistance));
    distance->SetValue(15, 2);
    EXPECT_NEAR(distance->GetValue(15), 20, 1e-4) << "set in metres, read in pixels";
    EXPECT_EQ(distance->GetValue(10), 0);
    EXPECT_EQ(distance->GetValue(16), 0);
}

TEST_F(PhysicsJointTest, ReactionsUseOneOverTheUpdateSpeed)
{
    CPhysicsJoint* revolute = Joint(Make(kJointRevolute));
    // The joint has no reaction to report until a step has solved it. One step gives an impulse of
    // about 0.167, and a sixtieth of that is about 0.0028; only the size is compared, not the
    // sign.
    world->Update(60, false);
    // The 1 kg body hangs: an impulse of g / 60 a step, read at 1 / 60.
    EXPECT_NEAR(std::fabs(revolute->GetValue(5)), 10.0f / 60 / 60, 1e-4);
}

TEST_F(PhysicsJointTest, AGearNeedsRevoluteOrPrismaticJoints)
{
    const int32_t revolute = Make(kJointRevolute);
    const int32_t distance = Make(kJointDistance);
    // Counted after both joints exist, so that a refused gear can be shown to leave nothing
    // behind.
    const int32_t joints = CPhysicsJointFactory::Count();
    // Two refusals: a distance joint as the second joint, then an id that belongs to no joint.
    EXPECT_EQ(world->CreateGearJoint(ground, hanging, revolute, distance, 1), -1);
    EXPECT_EQ(world->CreateGearJoint(ground, hanging, revolute, 9999, 1), -1);
    EXPECT_EQ(CPhysicsJointFactory::Count(), joints);
    EXPECT_EQ(debug.text, "") << "a refusal without a line";
}

TEST_F(PhysicsJointTest, AWeldHoldsItsReferenceAngle)
{
    // Without gravity the weld alone turns the box.
    world->SetGravity(0, 0);
    CInstance* b = Box(0, 100, 0, 5, 5, 1);
    world->CreateWeldJoint(ground, b->m_pPhysicsObject, 5, 0, 90, 0, 0, false);
    // The box starts at angle 0, far from the weld's 90 degrees, and gets two seconds of steps to
    // be turned there.
    for (int frame = 0; frame < 120; ++frame)
        world->Update(60, false);
    EXPECT_NEAR(b->m_ImageAngle, 90, 0.5) << "90 degrees more than the ground's 0";
}

TEST_F(PhysicsJointTest, JointsGoWithTheirBodiesAndGearsWithTheirJoints)
{
    const int32_t gear = Make(kJointGear);
    ASSERT_GT(gear, 0);
    const CPhysicsJoint* geared = CPhysicsJointFactory::FindJoint(gear);
    ASSERT_NE(geared, nullptr);
    // Deleting a joint under the gear takes the gear first.
    const int32_t before = CPhysicsJointFactory::Count();
    // The first revolute joint under the gear. Two joints go, it and the gear, while the second
    // revolute joint stays.
    world->DeleteJoint(gear - 2);
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(gear), nullptr);
    EXPECT_EQ(CPhysicsJointFactory::Count(), before - 2);
    // Stepping on would touch freed memory if the world still held a joint that had gone.
    for (int frame = 0; frame < 5; ++frame)
        world->Update(60, false);

    // A new gear, then the ground goes: every joint on it, and the gear on those, goes too.
    Make(kJointGear);
    Make(kJointDistance);
    // Every joint left, including the revolute one that outlived the first gear, hangs on the
    // ground or on a joint that does. The instance's pointer is cleared so that the body is not
    // used again; ground dangles from here on, so Make must not be called after this.
    delete groundThing->m_pPhysicsObject;
    groundThing->m_pPhysicsObject = nullptr;
    EXPECT_EQ(CPhysicsJointFactory::JointsOf(world).size(), 0u);
    for (int frame = 0; frame < 5; ++frame)
        world->Update(60, false);
}
} // namespace
