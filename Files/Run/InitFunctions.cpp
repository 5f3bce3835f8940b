// Registration of the built-in function families.
#include "Files/Run/InitFunctions.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/BufferFunctions.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Score.h"

// Registers the built-in function families by walking a table in row order, printing a row's
// progress text if it has one and then running its routine if it has one. A row with a null
// routine registers nothing but still shows its text. A shared flag turns repeated calls into
// no-ops.
BuiltinFamilyRow g_BuiltinFamilies[] = {
    {"HighScore..", "HighScore_InitLoad", HighScore_InitLoad},
    {"Game..", "InitGameFunctions", nullptr},
    {"Math..", "InitMathFunctions", nullptr},
    {"Graphic..", "InitGraphicFunctions", nullptr},
    {"Action..", "InitActionFunctions", nullptr},
    {"File..", "InitFileFunctions", InitFileFunctions},
    {"Resource..", "InitResourceFunctions", nullptr},
    {"Interaction..", "InitInteractionFunctions", nullptr},
    {"3D..", "Init3DFunctions", nullptr},
    {"Particle..", "InitParticlesFunctions", nullptr},
    {"Misc..", "InitMiscFunctions", nullptr},
    {"DS..", "InitDataStructuresFunctions", InitDataStructuresFunctions},
    {"Sound..", "InitSoundFunctions", nullptr},
    {"Physics..", "InitPhysicsFunctions", nullptr},
    {"Gamepad..", "InitGamepadFunctions", nullptr},
    {"Buffers..", "InitBufferFunctions", InitBufferFunctions},
    {nullptr, "InitBufferVertexFunctions", nullptr},
    {"Networking..", "InitNetworkingFunctions", nullptr},
    {"Shaders..", "InitShaderFunctions", nullptr},
    {nullptr, "InitVertexFormats", nullptr},
    {nullptr, "InitSteamFunctions", nullptr},
    {nullptr, "InitPushFunctions", nullptr},
    {"Quixal..", "InitQuixalFunctions", nullptr},
    {nullptr, "InitMetroFunctions", nullptr},
    {nullptr, "CLayerManager::InitLayerFunctions", CLayerManager::InitLayerFunctions},
};

// Derived from the array, so it follows added or removed rows; the 25 rows above give 25.
const int g_BuiltinFamilyCount = sizeof g_BuiltinFamilies / sizeof g_BuiltinFamilies[0];
bool g_KSCFunctionsRegistered = false;

void InitKSCFunctions()
{
    if (g_KSCFunctionsRegistered) return;
    // Set before the walk, so a routine that calls back into this function returns at once instead
    // of starting the table again.
    g_KSCFunctionsRegistered = true;
    for (const BuiltinFamilyRow& row : g_BuiltinFamilies)
    {
        // The texts carry no newline, so they run together as "HighScore..Game..Math.." until
        // "Fini" ends the line.
        if (row.progress) init_csol->Output("%s", row.progress);
        if (row.init) row.init();
    }
    init_csol->Output("Fini\n");
}
