// Game preparation.
#include "Files/Run/Prepare.h"

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/Constant.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Room.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Timing.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace
{
// The sound hardware starts (mixer and audio engine) before the older sound list makes the
// slots of its preloaded sounds.
bool PrepareSound()
{
    SND_Init();
    // Only this result decides the step; nothing from SND_Init is checked here.
    return Sound_Prepare();
}

// The options chunk's constants.
bool PrepareConstants()
{
    return Code_Constant_Prepare(option_const_numb, option_const_name, option_const_val);
}
} // namespace

// Row order is run order: constants are defined before the scripts are prepared, and scripts
// before time lines, objects and rooms. A row whose result counts needs a failure text, because
// that text goes to ShowMessage; the last row can leave it null because its result is ignored.
PrepareStepRow g_PrepareSteps[] = {
    {"Extension_Prepare() \n", "Extension_Prepare", Extension_Prepare,
     "Failed to prepare extension packages.", true},
    {"Code_Constant_Prepare() \n", "Code_Constant_Prepare", PrepareConstants,
     "Failed to define the constants.", true},
    {"Script_Prepare() \n", "Script_Prepare", Script_Prepare, "Failed to compile the scripts.", true},
    {"TimeLine_Prepare() \n", "TimeLine_Prepare", TimeLine_Prepare,
     "Failed to compile the actions in the time lines.", true},
    {"Object_Prepare() \n", "Object_Prepare", Object_Prepare, "Failed to compile the actions in the objects.",
     true},
    // A failing room preparation shows the objects' text.
    {"Room_Prepare() \n", "Room_Prepare", Room_Prepare, "Failed to compile the actions in the objects.",
     true},
    {"Sound_Prepare() \n", "Sound_Prepare", PrepareSound, "Failed to prepare the sounds.", true},
    {nullptr, "Sequence_Prepare", Sequence_Prepare, "Failed to prepare Sequences", true},
    {nullptr, "Audio_Prepare", Audio_Prepare, nullptr, false},
};

const int g_PrepareStepCount = sizeof g_PrepareSteps / sizeof g_PrepareSteps[0];

// Reads the layout flag and speed set by Header_Load and the option values, so those must be
// loaded first.
void Game_Prepare()
{
    if (g_isTarn)
    {
        // In the older layout the drawing colour and the timer are left as they are.
        Draw_Color = g_InitialDrawColor;
        g_GameTimer.SetFrameRate(g_WadGameSpeed);
    }
    GR_Window_Set_Color(uint32_t(option_windowcolor));
    Score = 0;
    Lives = -1;
    Cursor_Sprite = -1;
    Cursor_Subimage = 0;
    Transition_Kind = 0;
    GR_Window_Set_Cursor(option_showcursor ? 0 : -1);
    GR_D3D_Set_Texture_Interpolation(option_interpolate);
}

bool PrepareGame()
{
    // The reset comes before the steps, so whatever a step sets is not overwritten by it.
    Game_Prepare();
    for (const PrepareStepRow& step : g_PrepareSteps)
    {
        if (step.progress) init_csol->Output("%s", step.progress);
        // Tested after the progress line is printed, so a row without a routine still shows its
        // line and counts as passed.
        if (!step.prepare) continue;
        const bool prepared = step.prepare();
        // A false from Audio_Prepare passes here, as its row has resultCounts false; a false from
        // Room_Prepare ends the run, and the sound, sequence and audio rows are skipped.
        if (!prepared && step.resultCounts)
        {
            ShowMessage(step.failure);
            return false;
        }
    }
    init_csol->Output("InitGraphics() \n");
    // Runs after Game_Prepare and the whole table, so changes they made to the render states come
    // before the save; a counted failure returns earlier and saves nothing.
    g_States.SaveStates();
    init_csol->Output("Finished PrepareGame() \n");
    return true;
}
