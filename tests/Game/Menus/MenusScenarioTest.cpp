// The title played end to end from the game's first room, recorded input only: the title, the slot
// screen with a saved and an empty slot, the settings, back, the slots again, a saved slot
// deleted. The title, the slot screen and the saved slot under the pointer are pictures. Run twice
// for the same probes, files and pictures.
//
// The pictures follow the game's art: renew them with QX_WRITE_REFERENCES=1
// (support/ReferenceImage.h) and look at them before committing.
#include <gtest/gtest.h>

#include <string>

#include "Tools/Packer/Png.h"
#include "support/GameScenario.h"
#include "support/ReferenceImage.h"
#include "tests/Game/Menus/SmallSave.h"

namespace
{
PackImage Picture(const std::string& png)
{
    PackImage image;
    std::string error;
    EXPECT_TRUE(Pack_DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image, error))
        << error;
    return image;
}

// A point of the title room's view (640 x 360 at the room's origin) in the twin's window.
struct WindowPoint
{
    int32_t x, y;
};
WindowPoint OnScreen(double x, double y)
{
    return {int32_t(x * kTwinWindowWidth / 640.0), int32_t(y * kTwinWindowHeight / 360.0)};
}
// The middle of a title button placed at (x, y): its picture is 96 x 20, 8 below its point.
WindowPoint TitleButton(double x, double y)
{
    return OnScreen(x, y + 18);
}

// The part of the window around the rectangle (x0, y0)-(x1, y1) of the title room's view.
PackImage Cropped(const PackImage& picture, double x0, double y0, double x1, double y1)
{
    const WindowPoint from = OnScreen(x0, y0), to = OnScreen(x1, y1);
    PackImage part;
    part.width = uint32_t(to.x - from.x);
    part.height = uint32_t(to.y - from.y);
    for (int32_t y = from.y; y < to.y; ++y)
        for (int32_t x = from.x; x < to.x; ++x)
            part.pixels.push_back(picture.pixels[size_t(y) * picture.width + size_t(x)]);
    return part;
}

// Where the title room puts its column, and what the slot screen builds from it.
constexpr double kColumnX = 320, kSavesY = 170, kOptionsY = 202, kExitY = 234;

// Frames of the run.
constexpr int kTitle = 6;       // the title as it opens
constexpr int kSlots = 10;      // the slot-screen button
constexpr int kSlotShot = 14;   // the slots, one saved
constexpr int kHoverShot = 16;  // the saved slot under the pointer
constexpr int kSettings = 18;   // the settings button, from the slot screen
constexpr int kBack = 22;       // back to the title
constexpr int kSlotsAgain = 26; // the slots again
constexpr int kDelete = 30;     // the first slot's delete button
constexpr int kEnd = 34;
} // namespace

TEST(MenusScenario, TitleSlotsSettingsBackSlotsAndADeletedSlot)
{
    GameScenario scenario;
    const std::string nul("\0", 1);
    scenario.Save("savedGameOne.sav", "{ \"ROOT\": [ ] }" + nul);
    scenario.Save("savedGameOneGen.sav", "Generation: 2" + nul);
    scenario.Save("savedGameOneDays.sav", "Day: 31" + nul);
    scenario.Save("savedGameOneYears.sav", "Year: 0" + nul);
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    for (const std::string& line : {
             "probe " + at(kTitle, "global mute"),
             "probe " + at(kTitle, "global winFull"),
             "probe " + at(kTitle, "count oGameSaves"),
             "shot " + at(kTitle, "title.png"),
             "probe " + at(kSlots + 2, "count oNewGameTwo"),
             "probe " + at(kSlots + 2, "count oFileDeleteOne"),
             "probe " + at(kSlots + 2, "count oFileDeleteTwo"),
             "probe " + at(kSlots + 2, "var oNewGameOne image_index"),
             "probe " + at(kSlots + 2, "var oNewGameTwo image_index"),
             "shot " + at(kSlotShot, "slots.png"),
             "shot " + at(kHoverShot, "slot-hovered.png"),
             "probe " + at(kSettings + 2, "count oMuteMain"),
             "probe " + at(kSettings + 2, "count oNewGameOne"),
             "probe " + at(kBack + 2, "count oGameSaves"),
             "probe " + at(kBack + 2, "var oOptions y"),
             "probe " + at(kBack + 2, "count oBackMain"),
             "probe " + at(kSlotsAgain + 2, "count oFileDeleteOne"),
             "probe " + at(kDelete + 1, "count oFileDeleteOne"),
             "probe " + at(kDelete + 1, "var oNewGameOne image_index"),
             "probe " + at(kEnd, "global room"),
             "end " + std::to_string(kEnd + 1),
         })
        scenario.Control(line);

    PlaybackInput& input = scenario.input;
    input.Move(0, 20, 20);
    const WindowPoint saves = TitleButton(kColumnX, kSavesY), options = TitleButton(kColumnX, kOptionsY),
                      back = OnScreen(kColumnX, kExitY + 8 + 9), away = OnScreen(620, 20);
    input.Click(kSlots, saves.x, saves.y);
    input.Move(kSlots + 1, away.x, away.y);
    const WindowPoint slotOne = OnScreen(kColumnX - 160 - 48, kSavesY + 30);
    input.Move(kHoverShot - 1, slotOne.x, slotOne.y);
    input.Click(kSettings, options.x, options.y);
    input.Click(kBack, back.x, back.y);
    input.Click(kSlotsAgain, saves.x, saves.y);
    const WindowPoint remove = OnScreen(kColumnX - 160 + 82, kSavesY - 10);
    input.Click(kDelete, remove.x, remove.y);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kTitle, "global mute"), "0");
    EXPECT_EQ(run.Probe(kTitle, "global winFull"), "0");
    EXPECT_EQ(run.Probe(kTitle, "count oGameSaves"), "1");
    // The slots: the saved one with its delete button, the empty ones without.
    EXPECT_EQ(run.Probe(kSlots + 2, "count oNewGameTwo"), "1");
    EXPECT_EQ(run.Probe(kSlots + 2, "count oFileDeleteOne"), "1");
    EXPECT_EQ(run.Probe(kSlots + 2, "count oFileDeleteTwo"), "0");
    EXPECT_EQ(run.Probe(kSlots + 2, "var oNewGameOne image_index"), "2");
    EXPECT_EQ(run.Probe(kSlots + 2, "var oNewGameTwo image_index"), "0");
    // Settings from the slots, then back: the main column again, the settings button made anew.
    EXPECT_EQ(run.Probe(kSettings + 2, "count oMuteMain"), "1");
    EXPECT_EQ(run.Probe(kSettings + 2, "count oNewGameOne"), "0");
    EXPECT_EQ(run.Probe(kBack + 2, "count oGameSaves"), "1");
    EXPECT_EQ(run.Probe(kBack + 2, "var oOptions y"), "202");
    EXPECT_EQ(run.Probe(kBack + 2, "count oBackMain"), "0");
    // The delete button: the slot's four files gone, the slot empty in the same frame.
    EXPECT_EQ(run.Probe(kSlotsAgain + 2, "count oFileDeleteOne"), "1");
    EXPECT_EQ(run.Probe(kDelete + 1, "count oFileDeleteOne"), "0");
    EXPECT_EQ(run.Probe(kDelete + 1, "var oNewGameOne image_index"), "0");
    for (const char* file :
         {"savedGameOne.sav", "savedGameOneGen.sav", "savedGameOneDays.sav", "savedGameOneYears.sav"})
        EXPECT_EQ(run.saves.count(file), 0u) << file;
    EXPECT_EQ(run.Probe(kEnd, "global room"), "1");

    ASSERT_EQ(run.shots.count("title.png"), 1u);
    ExpectMatchesReference("tests/fixtures/game/menu-title.png", Picture(run.shots.at("title.png")));
    ASSERT_EQ(run.shots.count("slots.png"), 1u);
    ExpectMatchesReference("tests/fixtures/game/menu-slots.png", Picture(run.shots.at("slots.png")));
    // The saved slot hovered: its summary 3 lower, still above the bottom edge of its picture.
    ASSERT_EQ(run.shots.count("slot-hovered.png"), 1u);
    ExpectMatchesReference("tests/fixtures/game/menu-slot-hovered.png",
                           Cropped(Picture(run.shots.at("slot-hovered.png")), kColumnX - 224, kSavesY - 16,
                                   kColumnX - 96, kSavesY + 44));
}

namespace
{
// A pause-menu object's middle: its picture is 120 x 22 (0.9 high) from its point, 500 right of
// the view's corner and `row` below it.
WindowPoint PauseButton(double row)
{
    return OnScreen(500 + 60, row + 10);
}

// Frames of the game's run.
constexpr int kPlayButton = 8;    // the title's slot-screen button
constexpr int kNewGame = 12;      // the first slot, empty: a new game
constexpr int kLoaded = 340;      // the world generated
constexpr int kNotebook = 500;    // N
constexpr int kNote = 504;        // "hello" typed, one character a frame
constexpr int kNoteShot = 512;    // the open notebook
constexpr int kCloseNotes = 514;  // Escape: the notebook closes
constexpr int kPause = 518;       // Escape: the pause menu
constexpr int kPauseShot = 521;   // the pause menu
constexpr int kControls = 522;    // Controls
constexpr int kHintsShot = 526;   // the control hints
constexpr int kBackToMenu = 528;  // Back
constexpr int kSoundOff = 532;    // the sound toggle
constexpr int kSaveAndQuit = 536; // Save and Quit
constexpr int kTitleAgain = 540;
} // namespace

TEST(MenusScenario, ANewGamePausedHintsSoundOffNotesAndSaveAndQuitToTheTitle)
{
    GameScenario scenario;
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    for (const std::string& line : {
             "probe " + at(kNewGame + 3, "global game"),
             "probe " + at(kNewGame + 3, "global gameLoad"),
             "probe " + at(kLoaded, "global loadingProcess"),
             "probe " + at(kLoaded, "global room"),
             "probe " + at(kNotebook + 2, "global notesOpen"),
             "probe " + at(kNoteShot, "global noteStore"),
             "shot " + at(kNoteShot, "notebook.png"),
             "probe " + at(kCloseNotes + 2, "count Notes"),
             "probe " + at(kCloseNotes + 2, "global gamePaused"),
             "probe " + at(kPauseShot, "count oResume"),
             "shot " + at(kPauseShot, "pause.png"),
             "probe " + at(kHintsShot, "count oMoveControl"),
             "probe " + at(kHintsShot, "count oResume"),
             "shot " + at(kHintsShot, "hints.png"),
             "probe " + at(kBackToMenu + 2, "count oResume"),
             "probe " + at(kBackToMenu + 2, "count oBack"),
             "probe " + at(kSoundOff + 2, "global mute"),
             "probe " + at(kTitleAgain, "global room"),
             "probe " + at(kTitleAgain, "count oMenu"),
             "probe " + at(kTitleAgain, "global mute"),
             "end " + std::to_string(kTitleAgain + 1),
         })
        scenario.Control(line);

    PlaybackInput& input = scenario.input;
    input.Move(0, 20, 20);
    const WindowPoint saves = TitleButton(kColumnX, kSavesY), first = OnScreen(kColumnX - 160, kSavesY + 14);
    input.Click(kPlayButton, saves.x, saves.y);
    input.Click(kNewGame, first.x, first.y);
    input.Move(kNewGame + 2, 20, 20);
    input.Hold(kNotebook, 'N', 1);
    for (int frame = kNotebook + 1; frame < kNoteShot; ++frame)
        input.ClearText(frame);
    input.Type(kNote, "hello");
    input.Hold(kCloseNotes, 27, 1);
    input.Hold(kPause, 27, 1);
    for (auto [frame, row] :
         {std::pair{kControls, 35.0}, {kBackToMenu, 160.0}, {kSoundOff, 60.0}, {kSaveAndQuit, 110.0}})
    {
        const WindowPoint button = PauseButton(row);
        input.Click(frame, button.x, button.y);
    }
    input.Move(kControls + 2, 20, 20);
    input.Move(kBackToMenu + 2, 20, 20);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kNewGame + 3, "global game"), "\"GameOne\"");
    EXPECT_EQ(run.Probe(kNewGame + 3, "global gameLoad"), "0");
    EXPECT_EQ(run.Probe(kLoaded, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kLoaded, "global room"), "4");
    EXPECT_EQ(run.Probe(kNotebook + 2, "global notesOpen"), "1");
    EXPECT_EQ(run.Probe(kNoteShot, "global noteStore"), "\"hello|\"");
    EXPECT_EQ(run.Probe(kCloseNotes + 2, "count Notes"), "0");
    EXPECT_EQ(run.Probe(kCloseNotes + 2, "global gamePaused"), "0");
    EXPECT_EQ(run.Probe(kPauseShot, "count oResume"), "1");
    EXPECT_EQ(run.Probe(kHintsShot, "count oMoveControl"), "1");
    EXPECT_EQ(run.Probe(kHintsShot, "count oResume"), "0");
    EXPECT_EQ(run.Probe(kBackToMenu + 2, "count oResume"), "1");
    EXPECT_EQ(run.Probe(kBackToMenu + 2, "count oBack"), "0");
    EXPECT_EQ(run.Probe(kSoundOff + 2, "global mute"), "1");
    EXPECT_EQ(run.saves.count("mute.sav") ? run.saves.at("mute.sav") : "<none>", std::string("1\0", 2));
    // Save and Quit: the game restarts on the title, the setting kept.
    EXPECT_EQ(run.Probe(kTitleAgain, "global room"), "1");
    EXPECT_EQ(run.Probe(kTitleAgain, "count oMenu"), "1");
    EXPECT_EQ(run.Probe(kTitleAgain, "global mute"), "1");

    for (const char* shot : {"notebook", "pause", "hints"})
    {
        ASSERT_EQ(run.shots.count(std::string(shot) + ".png"), 1u) << shot;
        ExpectMatchesReference(std::string("tests/fixtures/game/menu-") + shot + ".png",
                               Picture(run.shots.at(std::string(shot) + ".png")));
    }
}

namespace
{
// Frames of the resumed runs.
constexpr int kFirstResume = 12;  // the saved first slot
constexpr int kFirstPlay = 30;    // the save loaded
constexpr int kOpenNotes = 40;    // N
constexpr int kTypeNote = 44;     // "hello"
constexpr int kCloseNotes2 = 52;  // Escape: the notebook closes
constexpr int kPause2 = 56;       // Escape: the pause menu
constexpr int kSaveQuit2 = 60;    // Save and Quit
constexpr int kSecondResume = 72; // the first slot once more
constexpr int kReopen = 90;       // N: the editor
constexpr int kChecked = 94;
} // namespace

TEST(MenusScenario, ANoteSavedAndQuitComesBackWithTheResumedSlot)
{
    GameScenario scenario;
    scenario.Save("savedGameOne.sav", SmallSave());
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    for (const std::string& line : {
             "probe " + at(kFirstResume + 3, "global gameLoad"),
             "probe " + at(kFirstPlay, "global room"),
             "probe " + at(kFirstPlay, "global loadingProcess"),
             "probe " + at(kFirstPlay, "var oPlayer x"),
             "probe " + at(kCloseNotes2, "global noteStore"),
             "probe " + at(kSaveQuit2 + 4, "global room"),
             "probe " + at(kSecondResume + 3, "global gameLoad"),
             "probe " + at(kChecked, "global room"),
             "probe " + at(kChecked, "global noteStore"),
             "probe " + at(kChecked, "count Notes"),
             "end " + std::to_string(kChecked + 1),
         })
        scenario.Control(line);

    PlaybackInput& input = scenario.input;
    input.Move(0, 20, 20);
    const WindowPoint saves = TitleButton(kColumnX, kSavesY), first = OnScreen(kColumnX - 160, kSavesY + 14);
    for (int resume : {kFirstResume, kSecondResume})
    {
        input.Click(resume - 4, saves.x, saves.y);
        input.Click(resume, first.x, first.y);
        input.Move(resume + 2, 20, 20);
    }
    input.Hold(kOpenNotes, 'N', 1);
    for (int frame = kOpenNotes + 1; frame < kCloseNotes2; ++frame)
        input.ClearText(frame);
    input.Type(kTypeNote, "hello");
    input.Hold(kCloseNotes2, 27, 1);
    input.Hold(kPause2, 27, 1);
    const WindowPoint saveAndQuit = PauseButton(110);
    input.Click(kSaveQuit2, saveAndQuit.x, saveAndQuit.y);
    input.Hold(kReopen, 'N', 1);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kFirstResume + 3, "global gameLoad"), "1");
    EXPECT_EQ(run.Probe(kFirstPlay, "global room"), "4");
    EXPECT_EQ(run.Probe(kFirstPlay, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kFirstPlay, "var oPlayer x"), "5000");
    EXPECT_EQ(run.Probe(kCloseNotes2, "global noteStore"), "\"hello|\"");
    EXPECT_EQ(run.Probe(kSaveQuit2 + 4, "global room"), "1");
    // The note in the slot's save, and in the editor of the resumed game.
    ASSERT_EQ(run.saves.count("savedGameOne.sav"), 1u);
    EXPECT_NE(run.saves.at("savedGameOne.sav").find("hello|"), std::string::npos);
    EXPECT_EQ(run.Probe(kSecondResume + 3, "global gameLoad"), "1");
    EXPECT_EQ(run.Probe(kChecked, "global room"), "4");
    EXPECT_EQ(run.Probe(kChecked, "global noteStore"), "\"hello|\"");
    EXPECT_EQ(run.Probe(kChecked, "count Notes"), "1");
}

// Without an audio device ("-noaudio") the title starts with sound stored off, and the sound
// toggle still stores its setting.
TEST(MenusScenario, WithoutAudioTheTitleStartsAndTheSoundToggleStillStores)
{
    GameScenario scenario;
    scenario.arguments = {"-noaudio"};
    scenario.Save("mute.sav", std::string("1\0", 2));
    for (const char* line : {"probe 4 global mute", "probe 15 global mute", "end 16"})
        scenario.Control(line);
    const WindowPoint options = TitleButton(kColumnX, kOptionsY),
                      sound = OnScreen(kColumnX, kOptionsY + 8 + 9);
    scenario.input.Move(0, 20, 20);
    scenario.input.Click(8, options.x, options.y);
    scenario.input.Click(12, sound.x, sound.y);
    const ScenarioOutcome run = RunGameScenario(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(4, "global mute"), "1");
    EXPECT_EQ(run.Probe(15, "global mute"), "0");
    EXPECT_EQ(run.saves.count("mute.sav") ? run.saves.at("mute.sav") : "<none>", std::string("0\0", 2));
}
