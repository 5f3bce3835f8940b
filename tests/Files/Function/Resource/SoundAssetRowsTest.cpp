// The sound asset rows: the older sound list with the new-audio flag clear, and the same rows
// with it set (names and existence from the audio engine's assets, the list left alone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Sound_List.h"
#include "support/AudioWorld.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
// Sound 0 "tone.wav" (kind 0, preloaded flag clear, so no playable slot is made) on the list.
class SoundAssetRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        Sound_Init();
        const std::vector<uint8_t> wave = WaveImage(1, 22050, std::vector<int16_t>(64, 100));
        bundle.WriteFile("tone.wav", std::string(wave.begin(), wave.end()));
        ASSERT_EQ(Sound_Add("tone.wav", 0, false), 0);
    }
    void TearDown() override
    {
        FINALIZE_Sound();
        LoadSave::SetBundleFolder(nullptr);
    }

    TempFolder bundle;
    ScopedOverride<bool> legacy{g_UseNewAudio, false};
};
} // namespace

TEST_F(SoundAssetRows, TheOlderListAnswersAndChanges)
{
    EXPECT_EQ(Num("sound_exists", {Real(0)}), 1);
    EXPECT_EQ(RowText("sound_get_name", {Real(0)}), "tone.wav");
    EXPECT_EQ(Num("sound_get_kind", {Real(0)}), 0);
    EXPECT_EQ(Num("sound_get_preload", {Real(0)}), 0);
    for (double missing : {-1.0, 1.0, 2147483647.0})
    {
        EXPECT_EQ(Num("sound_exists", {Real(missing)}), 0);
        EXPECT_EQ(RowText("sound_name", {Real(missing)}), "<undefined>");
        EXPECT_EQ(Num("sound_get_kind", {Real(missing)}), -1);
        EXPECT_EQ(Num("sound_get_preload", {Real(missing)}), 0);
        EXPECT_EQ(Num("sound_replace", {Real(missing), Str("tone.wav"), Real(0), Bool(0)}), 0);
        Do("sound_discard", {Real(missing)});
        Do("sound_restore", {Real(missing)});
        EXPECT_EQ(ErrorOfRow("sound_delete", {Real(missing)}), "Trying to delete non-existing sound.");
        EXPECT_EQ(ErrorOfRow("audio_delete", {Real(missing)}), "Trying to delete non-existing sound.");
    }

    EXPECT_EQ(Num("sound_add", {Str("tone.wav"), Real(1), Bool(0)}), 1);
    EXPECT_EQ(Num("sound_get_kind", {Real(1)}), 1);
    EXPECT_EQ(Num("sound_replace", {Real(1), Str("tone.wav"), Real(2), Bool(0)}), 1);
    EXPECT_EQ(Num("sound_get_kind", {Real(1)}), 2);
    EXPECT_EQ(Num("sound_delete", {Real(1)}), 1);
    EXPECT_EQ(Num("sound_exists", {Real(1)}), 0);
}

TEST_F(SoundAssetRows, WithTheNewAudioFlagTheListIsLeftAlone)
{
    ScopedOverride<bool> newAudio{g_UseNewAudio, true};
    const int32_t count = Sound_Number();
    EXPECT_TRUE(IsUndefined(CallRow("sound_add", {Str("tone.wav"), Real(0), Bool(0)})));
    EXPECT_TRUE(IsUndefined(CallRow("sound_delete", {Real(0)})));
    EXPECT_TRUE(IsUndefined(CallRow("sound_replace", {Real(0), Str("tone.wav"), Real(3), Bool(0)})));
    EXPECT_EQ(Sound_Number(), count);
    EXPECT_TRUE(Sound_Exists(0));
    EXPECT_EQ(Sound_Data(0)->m_kind, 0);
    // Names and existence come from the audio engine, which has no assets here; kind and preload
    // still read the older list.
    EXPECT_EQ(Num("sound_exists", {Real(0)}), 0);
    EXPECT_EQ(RowText("sound_get_name", {Real(0)}), "<undefined>");
    EXPECT_EQ(Num("sound_get_kind", {Real(0)}), 0);
}
