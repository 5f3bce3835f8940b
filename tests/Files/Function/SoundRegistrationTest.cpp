// Registration of the sound built-ins: 137 rows in a fixed order, between the data-structure and
// the physics families.
#include <gtest/gtest.h>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Sound.h"
#include "support/GoldenRows.h"

TEST(SoundRegistration, MatchesTheGoldenTable)
{
    FINALIZE_Code_Function();
    InitSoundFunctions();
    EXPECT_EQ(RegisteredRows(), GoldenLines("tests/Files/Function/SoundRows.golden"));
    EXPECT_EQ(the_numb, 137);

    // In the whole table the family sits where the "Sound.." row of the families puts it.
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    const int first = Function_Find("sound_play");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Function_Find("audio_debug"), first + 136);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
