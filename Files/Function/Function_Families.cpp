// The family table and its registration.
#include "Files/Function/Function_Families.h"

#include "Files/Base/Console.h"
#include "Files/Function/Function_3D.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Metro.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Networking.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Function/Function_Push.h"
#include "Files/Function/Function_Quixal.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Function/Function_Steam.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Score.h"
#include "Files/Vertex/VertexBuffers.h"
#include "Files/Vertex/VertexFormat.h"

namespace
{
// The vertex-buffer built-ins, and the debug mode's switch between their checking and fast
// routines.
void InitBufferVertexFamily()
{
    InitBufferVertexFunctions();
    // Only the pointer is stored here; nothing is switched until the hook is called.
    g_DebugModeHooks.setupVertexBuffers = Setup_VertexBufferFunctions;
}
} // namespace

// Function_RegisterAll walks the rows from top to bottom, so their order here is the order of
// registration. Each row holds a progress text, or null to print nothing, then a name that the
// loop does not read, then the routine to run.
BuiltinFamilyRow g_BuiltinFamilies[] = {
    {"HighScore..", "HighScore_InitLoad", HighScore_InitLoad},
    {"Game..", "InitGameFunctions", InitGameFunctions},
    {"Math..", "InitMathFunctions", InitMathFunctions},
    {"Graphic..", "InitGraphicFunctions", InitGraphicFunctions},
    {"Action..", "InitActionFunctions", InitActionFunctions},
    {"File..", "InitFileFunctions", InitFileFunctions},
    {"Resource..", "InitResourceFunctions", InitResourceFunctions},
    {"Interaction..", "InitInteractionFunctions", InitInteractionFunctions},
    {"3D..", "Init3DFunctions", Init3DFunctions},
    {"Particle..", "InitParticlesFunctions", InitParticlesFunctions},
    {"Misc..", "InitMiscFunctions", InitMiscFunctions},
    {"DS..", "InitDataStructuresFunctions", InitDataStructuresFunctions},
    {"Sound..", "InitSoundFunctions", InitSoundFunctions},
    {"Physics..", "InitPhysicsFunctions", InitPhysicsFunctions},
    {"Gamepad..", "InitGamepadFunctions", InitGamepadFunctions},
    {"Buffers..", "InitBufferFunctions", InitBufferFunctions},
    {nullptr, "InitBufferVertexFunctions", InitBufferVertexFamily},
    {"Networking..", "InitNetworkingFunctions", InitNetworkingFunctions},
    {"Shaders..", "InitShaderFunctions", InitShaderFunctions},
    {nullptr, "InitVertexFormats", InitVertexFormats},
    {nullptr, "InitSteamFunctions", InitSteamFunctions},
    {nullptr, "InitPushFunctions", InitPushFunctions},
    {"Quixal..", "InitQuixalFunctions", InitQuixalFunctions},
    {nullptr, "InitMetroFunctions", InitMetroFunctions},
    {nullptr, "CLayerManager::InitLayerFunctions", CLayerManager::InitLayerFunctions},
};

// Taken from the array itself, so a new row is counted without another edit.
const int g_BuiltinFamilyCount = sizeof g_BuiltinFamilies / sizeof g_BuiltinFamilies[0];
bool g_KSCFunctionsRegistered = false;

// Runs each family's registration once per process; later calls return at the flag and print
// nothing.
void Function_RegisterAll()
{
    if (g_KSCFunctionsRegistered) return;
    // Set before the loop, so a registration routine that calls back into this function returns at
    // once instead of starting the table over.
    g_KSCFunctionsRegistered = true;
    for (const BuiltinFamilyRow& row : g_BuiltinFamilies)
    {
        // Printed before the routine runs, so if startup stops, the last word on the console
        // points near the culprit. Rows with a null text leave no trace: a stop in
        // InitVertexFormats still shows "Shaders.." last.
        if (row.progress) init_csol->Output("%s", row.progress);
        // A row with a null routine is passed over, though its progress text has already been
        // printed.
        if (row.init) row.init();
    }
    // The progress texts carry no line breaks, so this closes the single line that began
    // "HighScore..Game..Math..".
    init_csol->Output("Fini\n");
}
