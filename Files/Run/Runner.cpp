// The runner's driver: start-up, frame entry and shut-down.
#include "Files/Run/Runner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Base/TextUtils.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/VM.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Constant.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VariableNames.h"
#include "Files/Event/Event_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Callbacks.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/Function_Push.h"
#include "Files/Function/Function_Quixal.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Device.h"
#include "Files/IO/LoadSave.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Language/LangMan.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CodeTables.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/DebugInfo.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Header.h"
#include "Files/Run/Prepare.h"
#include "Files/Run/Run_Gestures.h"
#include "Files/Run/Run_Families.h"
#include "Files/Run/Run_Hooks.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Score.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/FilePath.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WadReader.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Vertex/VertexFormat.h"
#include "Platform/CRC.h"
#include "Platform/MemoryLog.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

int g_argc = 0;
char** g_argv = nullptr;
char* g_pCommandLine = nullptr;
RunnerHostHooks g_RunnerHostHooks{};
uint8_t* g_pGameFileBuffer = nullptr;
int32_t g_GameFileLength = 0;
int32_t g_GameFileSize = 0;
IniFile* g_pGameINI = nullptr;
char* g_pGameININame = nullptr;
char* g_pGameDBGName = nullptr;
char* g_pOrigName = nullptr;
bool g_bGetResolution = true;
int64_t g_StartTime = 0;
int32_t g_MajorVersion = 0;
int32_t g_MinorVersion = 0;
int32_t g_BuildVersion = 0;
bool g_OrientationAllowed[4] = {true, true, true, true};
bool Run_Running = false;
bool Run_Paused = false;
bool g_ReStart = true;
bool g_FirstRun = true;
CompiledCodeHooks CompiledCodeHooks::Default()
{
    return {};
}
CompiledCodeHooks g_CompiledCodeHooks = CompiledCodeHooks::Default();

RunFamilyHooks RunFamilyHooks::Default()
{
    return {[] {}, [] {}, [] {}, [] {}};
}
RunFamilyHooks g_RunFamilyHooks = RunFamilyHooks::Default();

void Run_InstallFamilyHooks()
{
    g_RunFamilyHooks.registerAll = Function_RegisterAll;
    g_RunFamilyHooks.update = UpdateQuixalFunctions;
    g_RunFamilyHooks.dispatchQueued = []
    {
        Push_DispatchEvents();
        ProcessKSCCallbacks();
    };
    g_RunFamilyHooks.endGame = []
    {
        Function_File_EndGame();
        Gif_EndGame();
    };
    g_BuiltinVariableHooks.addPlatformRows = InitQuixalBuiltInVariables;
    g_AssetHooks = {ResourceGetTypeIndex, ResourceGetName};
    g_ProfilerHooks.platform = [] { return int32_t(Quixal_GetPlatform_DoWork()); };
}

namespace
{
// The compiled-code record RunnerLoadGame made (engine heap), null before.
SLLVMVars* g_pLLVMRecord = nullptr;

// Unbinds and frees the record this driver made; a record someone else bound stays theirs.
void FreeCompiledCodeRecord()
{
    if (!g_pLLVMRecord) return;
    QXKSC_Unbind();
    if (g_pCompiledCodeRecord == g_pLLVMRecord) g_pCompiledCodeRecord = nullptr;
    MemoryManager::Free(g_pLLVMRecord);
    g_pLLVMRecord = nullptr;
}

void InitRomDisk()
{
    RomDisk::Init(g_RomDisk);
}

// The main window goes with the other finalisers, and its caption with it.
void DestroyMainWindow()
{
    const RunnerHostHooks& host = g_RunnerHostHooks;
    if (host.hasWindow && host.hasWindow() && host.destroyWindow) host.destroyWindow();
    QXStrFree(g_pWindowCaption);
    g_pWindowCaption = nullptr;
}

void ReplaceText(char*& target, const char* text)
{
    QXStrFree(target);
    target = text ? QXStrDup(text) : nullptr;
}

bool IsRegularFile(const char* path)
{
    struct stat status;
    return path && path[0] != '\0' && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// Appends ` <option> "<value>" ` in the command line's form; false for a value holding a quote.
bool AppendQuotedOption(std::string& line, const char* option, const char* value)
{
    if (std::strchr(value, '"')) return false;
    line += option;
    line += " \"";
    line += value;
    line += "\" ";
    return true;
}

// The load failed: the debug console says so and the fault is shown.
void ReportLoadFailure()
{
    dbg_csol->Output("Failed to load the game\n");
    ShowMessage(LoadGameData_Error());
}

// "options.ini" beside the data file: read into a new document, unless one is kept for a game
// launched from another game.
void LoadGameIni(const std::string& gamePath)
{
    size_t slash = gamePath.find_last_of('/');
    if (slash == std::string::npos) slash = gamePath.find_last_of('\\');
    if (slash == std::string::npos) return;
    const std::string iniPath = gamePath.substr(0, slash) + "/options.ini";
    ReplaceText(g_pGameININame, iniPath.c_str());
    init_csol->Output("QXG Game launching. Game file: %s\n", gamePath.c_str());
    init_csol->Output("Checking if INIFile exists at %s\n", iniPath.c_str());
    if (IsRegularFile(iniPath.c_str()) && !(g_pGameINI && g_bLaunchedFromPlayer))
    {
        init_csol->Output("INIFile %s Exists, loading....\n", iniPath.c_str());
        int length = 0;
        char* text = LoadSave::_ReadFile(iniPath.c_str(), &length);
        if (text)
        {
            delete g_pGameINI;
            g_pGameINI = new IniFile();
            g_pGameINI->SetText(text);
            MemoryManager::Free(text);
        }
    }
    Platform_Setup(g_pGameINI);
    IO_Setup(g_pGameINI);
    Network_Setup(g_pGameINI);
}

// The debug side file: the data file's path with its extension replaced by ".qxdebug".
void LoadDebugSideFile(const std::string& gamePath)
{
    const size_t slash = gamePath.find_last_of("/\\");
    const size_t dot = gamePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    const std::string debugPath = gamePath.substr(0, dot) + ".qxdebug";
    ReplaceText(g_pGameDBGName, debugPath.c_str());
    if (!IsRegularFile(debugPath.c_str())) return;
    int length = 0;
    char* bytes = LoadSave::_ReadFile(debugPath.c_str(), &length);
    if (bytes) LoadDebugInfo(reinterpret_cast<uint8_t*>(bytes), static_cast<uint64_t>(length));
}

// The data file's path for `name`: the name itself when something exists there (the open says
// what is wrong with it when it is not a file), else its place in the bundle when it exists
// there, else its place in the save area. "" when the name maps into neither area.
std::string ResolveGamePath(const char* name)
{
    struct stat status;
    if (stat(name, &status) == 0) return name;
    // Room for a bundle or save folder in front of a name of the longest token.
    char path[3 * kCommandTokenCapacity];
    if (LoadSave::BundleFileExists(name))
        LoadSave::_GetBundleFileName(path, sizeof path, name);
    else
        LoadSave::_GetSaveFileName(path, sizeof path, name);
    return path;
}

// The data file could not be opened or was refused before reading: the console line names the
// path tried (the name as given when it maps into no area), the message the file as the user gave
// it, with the reason on a second line.
void ReportGameNotFound(const std::string& path, const std::string& given, const char* reason)
{
    rel_csol->Output("FAILED to load File %s\n", path.empty() ? given.c_str() : path.c_str());
    char message[1024];
    std::snprintf(message, sizeof message, "Unable to find game!!: %s\n%s", given.c_str(), reason);
    ShowMessage(message);
}

// Reads the data file at `path` whole into a new engine-heap block, after checking its container
// header and declared body size against the file's size, so a damaged or huge file is refused
// before its body is read. Null on failure, which is reported here.
char* ReadGameFile(const std::string& path, const std::string& given, int& length)
{
    const char* why = nullptr;
    uint64_t size = 0;
    const int fd = path.empty() ? -1 : LoadSave::_OpenRegularFile(path.c_str(), &size, &why);
    if (fd < 0)
    {
        // A name that maps into neither area: absolute names are simply missing.
        if (path.empty()) why = given[0] == '/' ? "no such file" : "outside the game and save areas";
        ReportGameNotFound(path, given, why);
        return nullptr;
    }
    uint8_t head[8] = {};
    const size_t wanted = size < sizeof head ? size_t(size) : sizeof head;
    WadReader container(nullptr, 0);
    if (pread(fd, head, wanted, 0) != ssize_t(wanted))
    {
        ::close(fd);
        ReportGameNotFound(path, given, std::strerror(errno));
        return nullptr;
    }
    if (!Wad_CheckContainerHead(container, head, size, true))
    {
        ::close(fd);
        dbg_csol->Output("Failed to load the game\n");
        ShowMessage(container.error);
        return nullptr;
    }
    char* bytes = LoadSave::_ReadOpenFile(fd, size, path.c_str(), &length);
    ::close(fd);
    if (!bytes) ReportGameNotFound(path, given, "cannot be read");
    return bytes;
}

bool FirstPass()
{
    init_csol->Output(
        "\n***************************************\n*     Quixal Games Runner v%d.%d(%d)[r%d]    "
        "*\n***************************************\t \n",
        1, 0, 401, 32908);
    CREATE_RVALUE_MUTEX();
    if (!RunnerLoadGame()) return false;
    g_StartTime = static_cast<int64_t>(std::time(nullptr));
    init_csol->Output("Get Resolution\n");
    if (!GetResolution(g_pGameFileBuffer, static_cast<uint64_t>(g_GameFileLength)))
    {
        ReportLoadFailure();
        return false;
    }
    init_csol->Output("Create Window\n");
    if (!g_RunnerHostHooks.createWindow ||
        !g_RunnerHostHooks.createWindow(g_InitialScreenSizeX, g_InitialScreenSizeY, g_InitialScreenFlags))
    {
        ShowMessage("Unable to create the window");
        return false;
    }
    // The window region is the window's size until the shell or a script resizes it.
    wind_regionwidth = g_InitialScreenSizeX;
    wind_regionheight = g_InitialScreenSizeY;
    g_bGetResolution = false;
    return true;
}

bool SecondPass()
{
    init_csol->Output("Init Graphics\n");
    if (!InitGraphics()) return false;
    // The remote debugger and the interpreter join these lines as their modules land.
    init_csol->Output("IO Init\n");
    IO_Init();
    init_csol->Output("Process Messages\n");
    ProcessMessages();
    init_csol->Output("Start Frame\n");
    GR_D3D_Start_Frame();
    init_csol->Output("Part Create Textures\n");
    Part_CreateTextures();
    init_csol->Output("Debug Init Remote Interface\n");
    init_csol->Output("VM Init\n");
    VM::Init();
    init_csol->Output("Create Load Form\n");
    init_csol->Output("Do The Work\n");
    const bool worked = DoTheWork();
    if (g_totalSpineErrors > 0)
    {
        QXError("Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further "
                "errors",
                g_totalSpineErrors, g_lastSpineError);
    }
    return worked;
}
} // namespace

RunnerHookRow g_InitHooks[] = {
    {"RomDisk::Init", InitRomDisk},
    {"Timing_Init", Timing_Init},
    {"InitFastCRC", InitFastCRC},
    {"INITIALIZE_PlatformSpecific", nullptr},
    {"INITIALIZE_Support_File", INITIALIZE_Support_File},
    {"INITIALIZE_Graphics_Draw", INITIALIZE_Graphics_Draw},
    {"INITIALIZE_Code_Constant", INITIALIZE_Code_Constant},
    {"INITIALIZE_Graphics_Window", INITIALIZE_Graphics_Window},
    {"INITIALIZE_Particle_Main", INITIALIZE_Particle_Main},
    {"INITIALIZE_Run_Global", INITIALIZE_Run_Global},
    {"INITIALIZE_Sound_DirectX", INITIALIZE_Sound_DirectX},
    {"INITIALIZE_Variable_BuiltIn", INITIALIZE_Variable_BuiltIn},
    {"INITIALIZE_Path", INITIALIZE_Path},
    {"INITIALIZE_Score", INITIALIZE_Score},
    {"INITIALIZE_Main", INITIALIZE_Main},
    {"CCameraManager::SetupKSCFunctions", CCameraManager::SetupKSCFunctions},
    {"ProcessMessages", ProcessMessages},
};
const int g_InitHookCount = sizeof g_InitHooks / sizeof g_InitHooks[0];

RunnerHookRow g_QuitHooks[] = {
    {"CleanGestures", CleanGestures},
    {"QuitQuixalFunctions", QuitQuixalFunctions},
    {"QuitNetworkingFunctions", QuitNetworkingFunctions},
    {"Steam_Shutdown", Steam_Shutdown},
    {"FINALIZE_Sequence_Main", FINALIZE_Sequence_Main},
    {"FINALIZE_Score", FINALIZE_Score},
    {"FINALIZE_Code_Constant", FINALIZE_Code_Constant},
    {"FINALIZE_Code_Function", FINALIZE_Code_Function},
    {"FINALIZE_Code_Main", FINALIZE_Code_Main},
    {"FINALIZE_Code_Variable", FINALIZE_Code_Variable},
    {"FINALIZE_Motion_Grid", FINALIZE_Motion_Grid},
    {"FINALIZE_Room_Main", FINALIZE_Room_Main},
    {"FINALIZE_Instance_Class", FINALIZE_Instance_Class},
    {"FINALIZE_Run_Main", FINALIZE_Run_Main},
    {"FINALIZE_Object_Lists", FINALIZE_Object_Lists},
    {"FINALIZE_Object_Main", FINALIZE_Object_Main},
    {"FINALIZE_Object_Class", FINALIZE_Object_Class},
    {"FINALIZE_Particle_Main", FINALIZE_Particle_Main},
    {"FINALIZE_Sprite_Class", FINALIZE_Sprite_Class},
    {"FINALIZE_Sprite_Main", FINALIZE_Sprite_Main},
    {"FINALIZE_Support_File", FINALIZE_Support_File},
    {"FINALIZE_VertexFormats", FINALIZE_VertexFormats},
    {"FINALIZE_Graphics_Display", FINALIZE_Graphics_Display},
    {"FINALIZE_Background", FINALIZE_Background},
    {"FINALIZE_Graphics_Texture", nullptr},
    {"FINALIZE_Script_Main", FINALIZE_Script_Main},
    {"FINALIZE_Variable_Main", FINALIZE_Variable_Main},
    {"FINALIZE_Font_Main", FINALIZE_Font_Main},
    {"FINALIZE_Graphics_Text", FINALIZE_Graphics_Text},
    {"FINALIZE_Event_Action", FINALIZE_Event_Action},
    {"FINALIZE_Function_File", FINALIZE_Function_File},
    {"FINALIZE_Timeline_Main", FINALIZE_Timeline_Main},
    {"FINALIZE_Runner_Form", FINALIZE_Runner_Form},
    {"FINALIZE_Sound", FINALIZE_Sound},
    {"CProfiler::Clean", [] { g_Profiler.Clean(); }},
    {"GR_D3D_End", GR_D3D_End},
    {"qxDestroyWindow", DestroyMainWindow},
    {"FINALIZE_PlatformSpecific", nullptr},
    {"VM::Quit", VM::Quit},
    {"FreeAllBuffers", FreeAllBuffers},
    {"FreeAllObjects", FreeAllObjects},
    {"FreeAllDataStructures", FreeAllDataStructures},
    {"DoFullGC", DoFullGC},
    {"ResetGC", ResetGC},
};
const int g_QuitHookCount = sizeof g_QuitHooks / sizeof g_QuitHooks[0];

void ProcessMessages() {}

bool JoinArguments(int argc, char** argv, int first, std::string& out)
{
    out.clear();
    for (int i = first; i < argc; ++i)
    {
        const char* argument = argv[i] ? argv[i] : "";
        if (std::strchr(argument, '"')) return false;
        bool quote = argument[0] == '\0';
        for (const char* c = argument; *c != '\0'; ++c)
            if (static_cast<signed char>(*c) < 33) quote = true;
        if (quote) out += '"';
        out += argument;
        if (quote) out += '"';
        out += ' ';
    }
    return true;
}

bool Mac_Startup()
{
    dbg_csol->Output("\n***************************************\n*     Quixal Games Mac Runner V0.1      "
                     "*\n***************************************\t \n");
    g_bGetResolution = true;
    // Each start takes the workshop-safe mode from its own command line, header and launch: a
    // game launched by qxg_player_run ran in it, and the game it returns to in this process did not.
    g_SteamWorkshop = false;

    // The arguments the user gave; what is appended below is start-up's own.
    CommandLineUserPart user;
    if (!g_bLaunchedFromPlayer && !g_pCommandLine)
    {
        std::string line;
        bool fits = JoinArguments(g_argc, g_argv, 1, line);
        user.end = line.size();
        if (fits && g_pGameName && g_pGameName[0] != '\0')
            fits = AppendQuotedOption(line, "-game", g_pGameName);
        if (fits && g_DebugConsoleOutputFileName)
            fits = AppendQuotedOption(line, "-debugoutput", g_DebugConsoleOutputFileName);
        if (fits && g_ConsoleOutputFileName)
            fits = AppendQuotedOption(line, "-output", g_ConsoleOutputFileName);
        if (!fits)
        {
            ShowMessage("Command line refused: an argument holds a double quote");
            return false;
        }
        g_pCommandLine = QXStrDup(line.c_str());
        init_csol->Output("CommandLine: %s\n", g_pCommandLine);
    }

    MemoryManager::Init();
    init_csol->Output("MemoryManager allocated: %d\n", static_cast<int>(MemoryManager::m_Total));
    init_csol->Output("Processing command line %s\n", g_pCommandLine ? g_pCommandLine : "");
    if (!ProcessCommandLine(g_pCommandLine, user))
    {
        ShowMessage(CommandLine_Error());
        return false;
    }
    return Init() && BeginToEnd();
}

bool BeginToEnd()
{
    try
    {
        init_csol->Output("Create Error Form\n");
        ErrorForm.Create();
        MemoryManager::Init();
        return g_bGetResolution ? FirstPass() : SecondPass();
    }
    catch (const QXKSCException& exception)
    {
        QXCatchKSCException(exception);
    }
}

int Mac_Process()
{
    return MainLoop_Process();
}

void Mac_End()
{
    // The shell clears Run_Running before it ends a run the game did not end itself, so the
    // room-end and game-end events run on every way out, once.
    if (!Run_Running) Run_EndGame();
    EndOfGame();
    Quit();
    RunGame();
    FINALIZE_Run_Global();
}

bool Init()
{
    try
    {
        Run_InstallHooks();
        g_MemoryHooks.allocFailed = MMErrorHandler;
        for (const RunnerHookRow& hook : g_InitHooks)
            if (hook.routine) hook.routine();
        return true;
    }
    catch (const QXKSCException& exception)
    {
        QXCatchKSCException(exception);
    }
}

void Quit()
{
    try
    {
        for (const RunnerHookRow& hook : g_QuitHooks)
            if (hook.routine) hook.routine();
        // The function table was emptied: the next pre-scan registers the families again.
        g_KSCFunctionsRegistered = false;
    }
    catch (const QXKSCException& exception)
    {
        QXCatchKSCException(exception);
    }
}

bool RunnerLoadGame()
{
    init_csol->Output("RunnerLoadGame: %s\n", g_pGameName ? g_pGameName : "");
    // The compiled game's record: a game without compiled code binds an empty one.
    FreeCompiledCodeRecord();
    g_pLLVMRecord =
        static_cast<SLLVMVars*>(MemoryManager::Alloc(sizeof(SLLVMVars), __FILE__, __LINE__, true));
    if (g_CompiledCodeHooks.initLLVM) g_CompiledCodeHooks.initLLVM(g_pLLVMRecord);
    g_pCompiledCodeRecord = g_pLLVMRecord;
    if (!g_pGameName || g_pGameName[0] == '\0')
    {
        ShowMessage("No game data file was named");
        return false;
    }
    const std::string given = g_pGameName;
    const std::string path = ResolveGamePath(g_pGameName);
    init_csol->Output("RunnerLoadGame() - %s\n", path.c_str());
    ReplaceText(g_pGameFileName, path.c_str());
    ReplaceText(g_pGameName, path.c_str());
    LoadSave::SetGameFile(g_pGameName);

    LoadGameIni(path);
    LoadDebugSideFile(path);

    init_csol->Output("Reading File %s\n", path.c_str());
    memLogPushContext("WAD file");
    int length = 0;
    char* bytes = ReadGameFile(path, given, length);
    memLogPopContext();
    if (!bytes) return false;
    init_csol->Output("Loaded File %s(%d)\n", path.c_str(), length);
    MemoryManager::Free(g_pGameFileBuffer);
    g_pGameFileBuffer = reinterpret_cast<uint8_t*>(bytes);
    g_GameFileLength = length;
    g_GameFileSize = length + 128;
    if (length >= 4 && (std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "MROF", 4) == 0))
        init_csol->Output("IFF wad found\n");
    if (!g_pOrigName) g_pOrigName = QXStrDup(g_pGameName);
    return true;
}

bool RunnerLoadWad()
{
    init_csol->Output("LoadGameData()\n");
    return LoadGameData(g_pGameFileBuffer, static_cast<uint64_t>(g_GameFileLength));
}

bool DoTheWork()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    InitFastCRC();
    if (!RunnerLoadWad())
    {
        ReportLoadFailure();
        return false;
    }
    Variable_Global_Init();
    init_csol->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    init_csol->Output("Run_Start\n");
    Run_Start();
    Sound_ReportSystemStatus();
    return true;
}

bool InitGraphics()
{
    // The display mode cannot be changed on this platform, so there is no display reset.
    init_csol->Output("GR_D3D_Init()\n");
    if (!g_RunnerHostHooks.initGraphics || !g_RunnerHostHooks.initGraphics()) return false;
    if (!GR_D3D_Init(nullptr, g_InitialScreenSizeX, g_InitialScreenSizeY, int32_t(g_InitialScreenFlags)))
        return false;
    Background_InitTextures();
    Sprite_InitTextures();
    Graphics::EndInit();
    return true;
}

void EndOfGame()
{
    try
    {
        IO_Quit();
        SND_End();
        g_Profiler.ProfileDump();
    }
    catch (const QXKSCException& exception)
    {
        QXCatchKSCException(exception);
    }
}

namespace
{
// The longest command line a follow-on start is given, terminator included.
constexpr size_t kFollowOnLine = 4096;

// The launch qxg_player_run asked for: the command line becomes `-game "<launch>" -exit
// "<return>"` (printed on standard output), the next start counts as launched from the player, and
// both texts are freed. A name holding a quote, or a line too long, launches nothing.
void LaunchFromPlayer()
{
    std::string line;
    const bool quoted = AppendQuotedOption(line, "-game", g_pExecuteGame) &&
                        AppendQuotedOption(line, "-exit", g_pExitGame ? g_pExitGame : "");
    QXStrFree(g_pExecuteGame);
    QXStrFree(g_pExitGame);
    g_pExecuteGame = g_pExitGame = nullptr;
    if (!quoted || line.size() >= kFollowOnLine)
    {
        dbg_csol->Output("The game to launch cannot be named on a command line\n");
        return;
    }
    line.pop_back();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    aborterror = false;
    ReplaceText(g_pCommandLine, line.c_str());
    g_bLaunchedFromPlayer = true;
    g_ReStart = true;
}
} // namespace

void RunGame()
{
    if (g_pExecuteGame)
    {
        LaunchFromPlayer();
        return;
    }
    if (!g_pExitGame || g_pExitGame[0] == '\0') return;
    std::string line;
    const bool quoted = AppendQuotedOption(line, "-game", g_pExitGame);
    QXStrFree(g_pExitGame);
    g_pExitGame = nullptr;
    if (!quoted || line.size() >= kFollowOnLine)
    {
        dbg_csol->Output("The game to run at exit cannot be named on a command line\n");
        return;
    }
    line.pop_back();
    aborterror = false;
    ReplaceText(g_pCommandLine, line.c_str());
    g_bLaunchedFromPlayer = false;
    g_ReStart = true;
}

void FINALIZE_Runner_Form()
{
    Path_Quit();
    // The header and every table that pointed into the data file are gone by now.
    CLangMan::Clean();
    Header_Free();
    FreeCompiledCodeRecord();
    // The code tables and the readers' view of the file go with it: a later read of a code row
    // finds no file instead of freed memory.
    CodeTables_Reset();
    if (g_pWADBaseAddress == g_pGameFileBuffer) g_pWADBaseAddress = g_pWADEndAddress = nullptr;
    MemoryManager::Free(g_pGameFileBuffer);
    g_pGameFileBuffer = nullptr;
    g_GameFileLength = 0;
    FreeDebugInfo();
}

RunnerHostHooks RunnerHostHooks::Default()
{
    return {};
}

void MMErrorHandler(const char* text, bool)
{
    // Raising the error allocates too: a refusal while it is raised returns here, and the heap
    // then ends the game with its out-of-memory message rather than raising again.
    static bool raising = false;
    if (raising) return;
    struct Raising
    {
        Raising() { raising = true; }
        ~Raising() { raising = false; }
    } scope;
    QXError("%s", text ? text : "");
}

bool Ini_ReadBool(IniFile* ini, const char* section, const char* key, bool fallback)
{
    const char* value = ini ? ini->ReadString(section, key, nullptr) : nullptr;
    if (!value) return fallback;
    if (std::strcmp(value, "True") == 0) return true;
    if (std::strcmp(value, "False") == 0) return false;
    return std::atoi(value) != 0;
}

void Platform_Setup(IniFile* ini)
{
    if (!ini) return;
    const RunnerHostHooks& host = g_RunnerHostHooks;
    const char* name = ini->ReadString("Mac", "DisplayName", nullptr);
    if (name && host.setGameName) host.setGameName(name);
    const char* copyright = ini->ReadString("Mac", "Copyright", nullptr);
    if (copyright && host.setCopyright) host.setCopyright(copyright);
    g_MajorVersion = ini->ReadInt("Mac", "MajorVersion", g_MajorVersion);
    g_MinorVersion = ini->ReadInt("Mac", "MinorVersion", g_MinorVersion);
    g_BuildVersion = ini->ReadInt("Mac", "BuildVersion", g_BuildVersion);

    const char* const keys[4] = {"OrientLandscape", "OrientPortrait", "OrientLandscapeFlipped",
                                 "OrientPortraitFlipped"};
    for (int i = 0; i < 4; ++i)
        g_OrientationAllowed[i] = Ini_ReadBool(ini, "Mac", keys[i], g_OrientationAllowed[i]);

    if (ini->ReadInt("Mac", "Debug", 0) != 0) EnableDebugMode();
    g_fVMTrace = ini->ReadInt("Mac", "Trace", g_fVMTrace ? 1 : 0) != 0;
}
