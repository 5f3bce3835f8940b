// Readable event names.
#include <gtest/gtest.h>

#include <string>

#include "Files/Event/EventNames.h"
#include "support/ObjectFile.h"

// Checks event names from both ends: whole names built from a type and subtype, then the separate
// helpers for keys, mouse, step, other and web subtypes. Table rows put valid codes next to codes
// just outside a range, so a shifted bound shows up as a wrong string. Collision names depend on
// loaded object types, so that case is tested once with none loaded and once through a fixture
// that loads one.
TEST(EventNames, LongAndShortNames)
{
    struct Case
    {
        // Read according to type: an alarm number for 2, an object index for 4, a key code for 5,
        // 9 and 10.
        int32_t type, subtype;
        const char* name;
        const char* shortName;
    };
    for (const Case& c : {
             // User events start at subtype 10, so 25 gives 15; outside views start at 40, so 47
             // gives 7. Within type 7 the prefix changes from Other to Async between 59 and 63,
             // even for subtypes without a name.
             Case{0, 0, "Create Event", "Create"},
             Case{1, 0, "Destroy Event", "Destroy"},
             Case{2, 11, "Alarm Event for alarm 11", "Alarm 11"},
             Case{3, 0, " Step Event0", "Step"},
             Case{3, 1, " Step Event1", "BeginStep"},
             Case{3, 2, " Step Event2", "EndStep"},
             Case{4, 99, "Collision Event with <undefined>", "<undefined>"},
             Case{5, 65, "Keyboard Event for A-key Key", "A-key"},
             Case{6, 53, "Mouse Event for Glob Left Pressed", "Glob Left Pressed"},
             Case{6, 14, "Mouse Event for <unknown>", "<unknown>"},
             Case{7, 4, "Other Event: Room Start", "Room Start"},
             Case{7, 25, "Other Event: User Defined 15", "User Defined 15"},
             Case{7, 47, "Other Event: Outside View 7", "Outside View 7"},
             Case{7, 58, "Other Event: Animation Update", "Animation Update"},
             Case{7, 59, "Other Event: <unknown>", "<unknown>"},
             Case{7, 63, "Async Event: Dialog", "Dialog"},
             Case{7, 64, "Async Event: <unknown>", "<unknown>"},
             Case{7, 75, "Async Event: System Event", "System Event"},
             Case{7, 76, "Async Event: <unknown>", "<unknown>"},
             Case{8, 64, "Draw Event", "Draw"},
             Case{9, 13, "Key Press Event for <Enter> Key", "press <Enter>"},
             Case{10, 112, "Key Release Event for F1 Key", "release F1"},
             Case{11, 0, "<Unknown Event>", "<Unknown Event>"},
             Case{12, 0, "<Unknown Event>", "<Unknown Event>"},
             Case{13, 0, "<Unknown Event>", "<Unknown Event>"},
             Case{14, 0, "PreCreate Event", "PreCreate"},
             Case{-1, 0, "<Unknown Event>", "<Unknown Event>"},
             Case{15, 0, "<Unknown Event>", "<Unknown Event>"},
         })
    {
        // Converting to std::string compares the characters; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(Get_Event_Name(c.type, c.subtype)), c.name) << c.type << ", " << c.subtype;
        EXPECT_EQ(std::string(Get_Event_Name_Short(c.type, c.subtype)), c.shortName)
            << c.type << ", " << c.subtype;
    }
}

namespace
{
class CollisionNames : public ObjectFileWorld
{
};
} // namespace

TEST_F(CollisionNames, NameTheOtherObject)
{
    // The only object loaded gets index 0, which is the subtype passed below.
    ASSERT_TRUE(LoadObjects({Obj("obj_wolf")}));
    EXPECT_STREQ(Get_Event_Name(4, 0), "Collision Event with obj_wolf");
    EXPECT_STREQ(Get_Event_Name_Short(4, 0), "obj_wolf");
}

TEST(EventNames, PartNames)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    // Digits and letters use their ASCII codes; keypad digits count from 96, so 105 is 9, and
    // function keys from 111, so 123 is F12.
    for (const Case& c :
         {Case{0, "<no key>"}, Case{1, "<any key>"}, Case{8, "<Backspace>"}, Case{46, "<Delete>"},
          Case{48, "0-key"}, Case{57, "9-key"}, Case{65, "A-key"}, Case{90, "Z-key"}, Case{97, "Keypad-1"},
          Case{105, "Keypad-9"}, Case{106, "Keypad *"}, Case{108, "<unknown>"}, Case{111, "Keypad /"},
          Case{112, "F1"}, Case{123, "F12"}, Case{124, "<unknown>"}, Case{47, "<unknown>"},
          Case{-65, "<unknown>"}})
        EXPECT_STREQ(KeyToStr(c.code), c.name) << c.code;
    EXPECT_STREQ(MouseToStr(61), "Mouse Wheel Down");
    EXPECT_STREQ(MouseToStr(62), "<unknown>");
    EXPECT_STREQ(MouseToStr(-1), "<unknown>");
    EXPECT_STREQ(OtherToStr(30), "Close Button");
    EXPECT_STREQ(OtherToStr(31), "<unknown>");
    EXPECT_STREQ(OtherToStr(60), "<unknown>");
    EXPECT_STREQ(WebToStr(62), "HTTP");
    EXPECT_STREQ(WebToStr(65), "<unknown>");
    EXPECT_STREQ(WebToStr(59), "<unknown>");
    // Plain steps and out-of-range step numbers both give an empty string, unlike the other
    // helpers' <unknown>.
    EXPECT_STREQ(StepToStr(0), "");
    EXPECT_STREQ(StepToStr(1), "Begin");
    EXPECT_STREQ(StepToStr(3), "");
}
