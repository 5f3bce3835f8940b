// Object types loaded from packer-built OBJT chunks: the three record layouts, empty slots, the
// event table, damaged records and code rows outside the compiled-code table, parent cycles,
// the dummy type and the name index.
#include <gtest/gtest.h>

#include "Files/Code/CodeBlock.h"
#include "Files/Event/Event_Class.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Run/GameData.h"
#include "support/GameDataTeardown.h"
#include "support/ObjectFile.h"

namespace
{
class ObjectLoad : public ObjectFileWorld
{
};

// One object with every field away from its default, and an empty slot after it.
ObjectSlots Detailed()
{
    PackObject tree = Obj("obj_tree", -1, {Ev(3, 0, 4), Ev(3, 2, std::nullopt), Ev(7, 10, 5)});
    tree.sprite = 3;
    tree.visible = false;
    tree.solid = true;
    tree.depth = -7;
    tree.persistent = true;
    tree.mask = 2;
    tree.usesPhysics = true;
    tree.sensor = true;
    tree.shape = 0;
    tree.density = 1.5f;
    tree.restitution = 0.25f;
    tree.group = -3;
    tree.linearDamping = 0.125f;
    tree.angularDamping = 0.375f;
    tree.friction = 0.75f;
    tree.awake = false;
    tree.kinematic = true;
    tree.points = {{1.0f, 2.0f}, {-3.5f, 4.25f}};
    return {tree, std::nullopt, Obj("obj_leaf", 0)};
}
} // namespace

// The record layouts: below 6 no physics words, 6-8 without friction, awake and kinematic (0.2,
// true, false), 9 and later every word. The events after the points are found in each.
TEST_F(ObjectLoad, RecordLayoutsByFileVersion)
{
    struct Case
    {
        int version;
        bool physics;
        float friction;
        bool awake, kinematic;
    };
    for (const Case& c : {Case{5, false, 0, false, false}, Case{7, true, 0.2f, true, false},
                          Case{9, true, 0.75f, false, true}, Case{17, true, 0.75f, false, true}})
    {
        SCOPED_TRACE(c.version);
        ObjectSlots objects = Detailed();
        if (c.version < 6) objects[0]->points.clear(); // no physics words to count them
        std::string error;
        ASSERT_TRUE(LoadObjects(objects, c.version, &error)) << error;

        CObjectVT* tree = Object_GetType(0);
        ASSERT_NE(tree, nullptr);
        EXPECT_STREQ(tree->m_pName, "obj_tree");
        EXPECT_EQ(tree->m_SpriteIndex, 3);
        EXPECT_EQ(tree->m_MaskIndex, 2);
        EXPECT_EQ(tree->m_Depth, -7);
        EXPECT_EQ(tree->m_ParentIndex, -1);
        EXPECT_EQ(tree->m_Flags & 0x3F, OBJECT_TYPE_SOLID | OBJECT_TYPE_PERSISTENT | OBJECT_TYPE_MAY_COLLIDE);

        EXPECT_EQ(tree->m_UsesPhysics, c.physics);
        if (c.physics)
        {
            EXPECT_TRUE(tree->m_PhysicsSensor);
            EXPECT_EQ(tree->m_PhysicsShape, OBJECT_PHYSICS_CIRCLE);
            EXPECT_EQ(tree->m_PhysicsDensity, 1.5f);
            EXPECT_EQ(tree->m_PhysicsRestitution, 0.25f);
            EXPECT_EQ(tree->m_PhysicsGroup, -3);
            EXPECT_EQ(tree->m_PhysicsLinearDamping, 0.125f);
            EXPECT_EQ(tree->m_PhysicsAngularDamping, 0.375f);
            EXPECT_EQ(tree->m_PhysicsFriction, c.friction);
            EXPECT_EQ(tree->m_PhysicsAwake, c.awake);
            EXPECT_EQ(tree->m_PhysicsKinematic, c.kinematic);
            EXPECT_EQ(tree->m_PhysicsShapePoints, (std::vector<float>{1.0f, 2.0f, -3.5f, 4.25f}));
        }
        else
        {
            EXPECT_TRUE(tree->m_PhysicsShapePoints.empty());
        }

        CEvent* step = tree->GetEventDirect(3, 0);
        ASSERT_NE(step, nullptr);
        ASSERT_NE(step->m_code, nullptr);
        EXPECT_EQ(step->m_code->m_CodeIndex, 4);
        EXPECT_EQ(step->m_OwnerObjectID, 0);
        ASSERT_NE(tree->GetEventDirect(7, 10), nullptr);
        EXPECT_EQ(tree->GetEventDirect(7, 10)->m_code->m_CodeIndex, 5);
        // An event body without an action: found, without code.
        ASSERT_NE(tree->GetEventDirect(3, 2), nullptr);
        EXPECT_EQ(tree->GetEventDirect(3, 2)->m_code, nullptr);
        EXPECT_FALSE(tree->HasEventRecursive(3, 1));

        // The empty slot, and the child that inherits.
        EXPECT_FALSE(Object_Exists(1));
        EXPECT_STREQ(Object_Name(1), "<undefined>");
        EXPECT_EQ(Object_GetType(2)->m_pParent, tree);
        EXPECT_EQ(Object_GetType(2)->GetEventRecursive(3, 0), step);
        EXPECT_EQ(g_ObjectNumber, 4);
        EXPECT_EQ(g_DummyObjectIndex, 3);
    }
}

// Through the chunk table: OBJT is loaded by the object loader. A code row outside the
// compiled-code table fails the load naming the chunk, the object and the event.
TEST_F(ObjectLoad, ChunkTableLoadsObjectsAndRefusesRowsOutsideTheTable)
{
    // Each load makes the global objects again: the previous ones go first.
    auto load = [](std::vector<uint8_t>& bytes)
    {
        GameData_FreeObjects();
        const bool loaded = LoadGameData(bytes.data(), bytes.size());
        EndGCThread();
        return loaded;
    };
    g_wadVersion = 17;
    Object_Init();
    std::vector<uint8_t> good = ObjectFile({Obj("obj_a", -1, {Ev(3, 0, 0)}), Obj("obj_b")}, 17);
    ASSERT_TRUE(load(good)) << LoadGameData_Error();
    EXPECT_EQ(Object_Find("obj_b"), 1);
    EXPECT_NE(startup.text.find("Process Chunk: OBJT"), std::string::npos);

    for (int32_t row : {kTraceRows, -1})
    {
        Object_Init();
        std::vector<uint8_t> bad = ObjectFile({Obj("obj_a"), Obj("obj_b", -1, {Ev(2, 7, row)})}, 17);
        EXPECT_FALSE(load(bad));
        const std::string expected = "chunk OBJT: record 1: object obj_b event (2, 7): code index " +
                                     std::to_string(row) +
                                     " not among the 16 compiled-code entries at offset";
        EXPECT_EQ(std::string(LoadGameData_Error()).substr(0, expected.size()), expected);
    }
}

// Damaged records fail with the chunk named, never read past the file.
TEST_F(ObjectLoad, DamagedRecordsFailTheLoad)
{
    struct Case
    {
        const char* what;
        uint32_t word; // word of the first record to overwrite
        uint32_t value;
        const char* fault;
    };
    for (const Case& c : {Case{"points beyond the file", 16, 0x10000000, "count beyond the bytes"},
                          Case{"negative point count", 16, 0xFFFFFFFF, "negative physics point count"},
                          Case{"name outside the file", 0, 0x7FFFFFF0, "chunk OBJT: record 0: "}})
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = ObjectFile({Obj("obj_a", -1, {Ev(3, 0, 0)})}, 9);
        const int64_t payload = Pack_FindChunk(bytes, "OBJT");
        uint32_t record = 0;
        std::memcpy(&record, bytes.data() + payload + 4, 4);
        Pack_PokeU32(bytes, record + 4ull * c.word, c.value);
        std::string error;
        EXPECT_FALSE(LoadObjectChunk(bytes, 9, &error));
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    // An object count larger than the chunk.
    std::vector<uint8_t> bytes = ObjectFile({Obj("obj_a")}, 9);
    Pack_PokeU32(bytes, uint64_t(Pack_FindChunk(bytes, "OBJT")), 0x40000000);
    std::string error;
    EXPECT_FALSE(LoadObjectChunk(bytes, 9, &error));
    EXPECT_NE(error.find("chunk OBJT: count beyond the bytes"), std::string::npos) << error;
}

// Parents that form a cycle fail the load with the types on it named, and nothing is linked.
TEST_F(ObjectLoad, ParentCyclesFailTheLoadNamingTheTypes)
{
    struct Case
    {
        ObjectSlots objects;
        const char* fault;
    };
    const Case cases[] = {
        {{Obj("a", 1), Obj("b", 2), Obj("c", 0), Obj("free")},
         "chunk OBJT: object parents form a cycle: a, b, c"},
        {{Obj("root"), Obj("x", 3), Obj("leaf", 1), Obj("y", 1)},
         "chunk OBJT: object parents form a cycle: x, y"},
        {{Obj("self", 0)}, "chunk OBJT: object parents form a cycle: self"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string error;
        EXPECT_FALSE(LoadObjects(c.objects, 17, &error));
        EXPECT_EQ(error, c.fault);
        for (int32_t i = 0; i < int32_t(c.objects.size()); ++i)
            EXPECT_EQ(Object_GetType(i)->m_pParent, nullptr) << i;
    }
}

// After 40 loaded types the dummy is 40 and the next added type 41, with its made-up name.
TEST_F(ObjectLoad, DummyAndAddedTypesFollowTheLoadedOnes)
{
    ObjectSlots objects;
    for (int i = 0; i < 40; ++i)
        objects.push_back(Obj("o" + std::to_string(i)));
    ASSERT_TRUE(LoadObjects(objects));
    EXPECT_EQ(g_DummyObjectIndex, 40);
    EXPECT_STREQ(Object_Name(40), "__QXInternalObject__40");
    EXPECT_EQ(Object_Add(), 41);
    EXPECT_STREQ(Object_Name(41), "__QXInternalObject__41");
    EXPECT_EQ(Object_Find("__QXInternalObject__41"), 41);
    EXPECT_EQ(g_ObjectNumber, 42);
    EXPECT_TRUE(Object_Prepare());
    EXPECT_EQ(startup.text, "Preparing 42 objects:\n");
}

// Names are found case-sensitively; of two types with one name the first in table order (bucket
// by bucket) wins, and a deleted type hands its name on.
TEST_F(ObjectLoad, FindIsCaseSensitiveAndKeepsTheFirstInTableOrder)
{
    ObjectSlots objects(513);
    objects[0] = Obj("obj_Player");
    objects[3] = Obj("dup");
    objects[512] = Obj("dup"); // bucket 0: before index 3 in table order
    objects[7] = Obj("twin");
    objects[9] = Obj("twin");
    ASSERT_TRUE(LoadObjects(objects));

    EXPECT_EQ(Object_Find("obj_Player"), 0);
    EXPECT_EQ(Object_Find("obj_player"), -1);
    EXPECT_EQ(Object_Find("OBJ_PLAYER"), -1);
    EXPECT_EQ(Object_Find(nullptr), -1);
    EXPECT_EQ(Object_Find("dup"), 512);
    EXPECT_EQ(Object_Find("twin"), 7);

    Object_Delete(512);
    EXPECT_EQ(Object_Find("dup"), 3);
    Object_Delete(3);
    EXPECT_EQ(Object_Find("dup"), -1);
    EXPECT_EQ(Object_Find("twin"), 7);
    EXPECT_FALSE(Object_Exists(3));
    EXPECT_EQ(g_ObjectNumber, 514);
}
