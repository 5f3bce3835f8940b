// The sound module's start-up, tick and shut-down over the mixer.
#include "Files/Base/RunFlags.h"
#include "Files/Sound/OpenAL/SoundHardware.h"
#include "Files/Sound/Sound_Main.h"
#include "support/MixerWorld.h"

// Runs start, tick and stop with audio on, then off, then starts once more. Both modes must return
// 0 and give a hardware object at volume 1, but only audio on may open a context and device.
TEST(SoundMain, StartsAndStopsTheMixerUnlessAudioIsOff)
{
    TestAudio_Install();
    for (const bool off : {false, true})
    {
        g_fNoAudio = off;
        EXPECT_EQ(SND_Init(), 0);
        ASSERT_NE(g_pSoundHW, nullptr);
        EXPECT_EQ(g_pSoundHW->masterVolume, 1.0f);
        EXPECT_EQ(alcGetCurrentContext() != nullptr, !off) << "audio off: " << off;
        EXPECT_EQ(TestAudio_Device() != nullptr, !off);
        Sound_Tick();
        EXPECT_TRUE(SND_End());
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        EXPECT_EQ(TestAudio_Device(), nullptr);
        // The hardware object must outlive SND_End, since this call still goes through its
        // pointer.
        EXPECT_FALSE(g_pSoundHW->Quit()) << "nothing left to stop";
    }
    // A follow-on game starts the mixer again.
    g_fNoAudio = false;
    SND_Init();
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    SND_End();
    TestAudio_Uninstall();
}
