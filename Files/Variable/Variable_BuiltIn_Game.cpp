// Built-in variables of game-wide state: score, lives and health with their display settings,
// the cursor sprite, the game's identity and directories, mouse and keyboard input, the frame
// rates and the clock, the event being run, the last error, the application surface, the font
// texture size, the data of the event being dispatched and a few display facts. Neither self nor
// the array index is used. Real getters overwrite the result; string getters release it first.
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/Error.h"
#include "Files/Event/Event_Data.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Date.h"
#include "Files/Support/FilePath.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_Values.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

char* g_pWorkingDirectory = nullptr;

namespace
{
// Makes the result a string of `text` ("" for none), releasing what it held.
void ReplaceString(RValue* result, const char* text)
{
    QXCreateString(result, text ? text : "");
}

// A directory as scripts see it: ending in a separator ('/' added unless it ends in '/' or '\').
void ReplaceDirectory(RValue* result, const char* text)
{
    std::string directory = text ? text : "";
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) directory += '/';
    ReplaceString(result, directory.c_str());
}

// A held shared string (caption, error message) read as a string value sharing its text; ""
// when nothing is held.
void ReadHeld(RValue* result, RefString* held)
{
    if (held && held->get())
        QXCreateString(result, held);
    else
        ReplaceString(result, "");
}

// Replaces the held string with a reference to the assigned string's text; any other value, or
// a string without text, leaves nothing held.
void WriteHeld(RefString*& held, const RValue* value)
{
    RefString* record = KIND_RValue(value) == VALUE_STRING ? value->pRefString : nullptr;
    if (record && !record->get()) record = nullptr;
    if (record) record->inc();
    if (held) held->dec();
    held = record;
}

// Getter of an integer, float or double global read as a real.
template <typename T, T* Global> bool GetGlobal(CInstance*, int32_t, RValue* result)
{
    SetReal(result, double(*Global));
    return true;
}

template <int32_t* Global> bool SetGlobalInt(CInstance*, int32_t, RValue* value)
{
    *Global = BuiltIn_Integer(value);
    return true;
}

template <bool* Global> bool GetGlobalFlag(CInstance*, int32_t, RValue* result)
{
    SetReal(result, *Global ? 1 : 0);
    return true;
}

template <bool* Global> bool SetGlobalFlag(CInstance*, int32_t, RValue* value)
{
    *Global = BuiltIn_Flag(value);
    return true;
}

template <double (*Read)()> bool GetComputed(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Read());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Score, lives, health, captions

// The no-more-lives event runs only when the lives fall from above 0 to 0 or below.
bool SV_Lives(CInstance*, int32_t, RValue* value)
{
    const int32_t before = Lives;
    Lives = BuiltIn_Integer(value);
    if (before > 0 && Lives <= 0) Perform_Event_All(EVENT_OTHER, EVENT_OTHER_NO_MORE_LIVES);
    return true;
}

// Health is not rounded; the no-more-health event runs on the fall from above 0.
bool SV_Health(CInstance*, int32_t, RValue* value)
{
    const double before = Health;
    Health = BuiltIn_Number(value);
    if (before > 0 && !(Health > 0)) Perform_Event_All(EVENT_OTHER, EVENT_OTHER_NO_MORE_HEALTH);
    return true;
}

bool SV_ShowScore(CInstance*, int32_t, RValue* value)
{
    Score_ShowCaption = BuiltIn_Flag(value);
    Score_ShowCaptionSet = true;
    return true;
}

template <RefString** Held> bool GetHeld(CInstance*, int32_t, RValue* result)
{
    ReadHeld(result, *Held);
    return true;
}

template <RefString** Held> bool SetHeld(CInstance*, int32_t, RValue* value)
{
    WriteHeld(*Held, value);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Identity and directories

bool GV_GameGuid(CInstance*, int32_t, RValue* result)
{
    ReplaceString(result, "");
    return true;
}

bool GV_GameDisplayName(CInstance*, int32_t, RValue* result)
{
    ReplaceString(result, g_pGameDisplayName);
    return true;
}

bool GV_GameProjectName(CInstance*, int32_t, RValue* result)
{
    ReplaceString(result, g_pGameProjectName);
    return true;
}

bool GV_GameSaveId(CInstance*, int32_t, RValue* result)
{
    ReplaceDirectory(result, sysGetSavePrePend());
    return true;
}

bool GV_WorkingDirectory(CInstance*, int32_t, RValue* result)
{
    ReplaceDirectory(result, g_pWorkingDirectory);
    return true;
}

// Without a temporary directory (this platform has none) the text is empty, not "/".
bool GV_TempDirectory(CInstance*, int32_t, RValue* result)
{
    char* folder = File_TempDir();
    if (folder)
        ReplaceDirectory(result, folder);
    else
        ReplaceString(result, "");
    MemoryManager::Free(folder);
    return true;
}

bool GV_ProgramDirectory(CInstance*, int32_t, RValue* result)
{
    char* folder = ExtractFilePath(GetExeName(), false);
    ReplaceDirectory(result, folder);
    MemoryManager::Free(folder);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard (device 0)

double MouseX()
{
    return GR_Window_Views_Mouse_Get_X(0);
}

double MouseY()
{
    return GR_Window_Views_Mouse_Get_Y(0);
}

double MouseButton()
{
    return IO_Button_Current_Get(0);
}

double MouseLastButton()
{
    return IO_Button_Last_Get(0);
}

double KeyboardKey()
{
    return IO_Key_Current_Get();
}

double KeyboardLastKey()
{
    return IO_Key_Last_Get();
}

bool SV_MouseButton(CInstance*, int32_t, RValue* value)
{
    IO_Button_Current_Set(BuiltIn_Integer(value), 0);
    return true;
}

bool SV_MouseLastButton(CInstance*, int32_t, RValue* value)
{
    IO_Button_Last_Set(BuiltIn_Integer(value), 0);
    return true;
}

bool SV_KeyboardKey(CInstance*, int32_t, RValue* value)
{
    IO_Key_Current_Set(BuiltIn_Integer(value));
    return true;
}

bool SV_KeyboardLastKey(CInstance*, int32_t, RValue* value)
{
    IO_Key_Last_Set(BuiltIn_Integer(value));
    return true;
}

bool GV_KeyboardLastChar(CInstance*, int32_t, RValue* result)
{
    char text[5];
    *IO_Char_ToUtf8(text, IO_Char_Last_Get()) = '\0';
    ReplaceString(result, text);
    return true;
}

// The first byte of a string's text, as a signed byte, becomes the last character.
bool SV_KeyboardLastChar(CInstance*, int32_t, RValue* value)
{
    const char* text = KIND_RValue(value) == VALUE_STRING ? RValue_Text(value) : nullptr;
    if (text && *text) IO_Char_Last_Set(uint32_t(int32_t(int8_t(text[0]))));
    return true;
}

bool GV_KeyboardString(CInstance*, int32_t, RValue* result)
{
    ReplaceString(result, IO_String_Get());
    return true;
}

bool SV_KeyboardString(CInstance*, int32_t, RValue* value)
{
    IO_String_Set(KIND_RValue(value) == VALUE_STRING ? RValue_Text(value) : nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clock, errors, display

double CurrentTime()
{
    return double(Timing_Time() / 1000);
}

template <int std::tm::*Field, int Offset> double DatePart()
{
    std::tm now{};
    CurrentTimeToTM(&now);
    return now.*Field + Offset;
}

double Zero()
{
    return 0;
}

double One()
{
    return 1;
}

bool GV_ErrorOccurred(CInstance*, int32_t, RValue* result)
{
    SetReal(result, Display_Error_Occurred ? 1 : 0);
    return true;
}

// Set by 0.5 or more, and by a value that is not a number.
bool SV_ErrorOccurred(CInstance*, int32_t, RValue* value)
{
    const double number = BuiltIn_Number(value);
    Display_Error_Occurred = number >= 0.5 || number != number;
    return true;
}

bool SV_FontTexturePageSize(CInstance*, int32_t, RValue* value)
{
    g_nFontTextureSize = QXGetInt32(value, 0);
    return true;
}

constexpr BuiltinVariableRow kRows[] = {
    {"score", GetGlobal<int32_t, &Score>, SetGlobalInt<&Score>},
    {"lives", GetGlobal<int32_t, &Lives>, SV_Lives},
    {"health", GetGlobal<double, &Health>, SV_Health},
    {"show_score", GetGlobalFlag<&Score_ShowCaption>, SV_ShowScore},
    {"show_lives", GetGlobalFlag<&Lives_ShowCaption>, SetGlobalFlag<&Lives_ShowCaption>},
    {"show_health", GetGlobalFlag<&Health_ShowCaption>, SetGlobalFlag<&Health_ShowCaption>},
    {"caption_score", GetHeld<&Score_Caption>, SetHeld<&Score_Caption>},
    {"caption_lives", GetHeld<&Lives_Caption>, SetHeld<&Lives_Caption>},
    {"caption_health", GetHeld<&Health_Caption>, SetHeld<&Health_Caption>},
    {"cursor_sprite", GetGlobal<int32_t, &Cursor_Sprite>, SetGlobalInt<&Cursor_Sprite>},
    {"game_id", GetGlobal<int32_t, &Game_Id>, nullptr},
    {"game_guid", GV_GameGuid, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"mouse_x", GetComputed<MouseX>, nullptr},
    {"mouse_y", GetComputed<MouseY>, nullptr},
    {"mouse_button", GetComputed<MouseButton>, SV_MouseButton},
    {"mouse_lastbutton", GetComputed<MouseLastButton>, SV_MouseLastButton},
    {"keyboard_key", GetComputed<KeyboardKey>, SV_KeyboardKey},
    {"keyboard_lastkey", GetComputed<KeyboardLastKey>, SV_KeyboardLastKey},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"fps", GetGlobal<int32_t, &Fps>, nullptr},
    {"fps_real", GetGlobal<float, &g_curRoomFPS>, nullptr},
    {"current_time", GetComputed<CurrentTime>, nullptr},
    {"current_year", GetComputed<DatePart<&std::tm::tm_year, 1900>>, nullptr},
    {"current_month", GetComputed<DatePart<&std::tm::tm_mon, 1>>, nullptr},
    {"current_day", GetComputed<DatePart<&std::tm::tm_mday, 0>>, nullptr},
    {"current_weekday", GetComputed<DatePart<&std::tm::tm_wday, 0>>, nullptr},
    {"current_hour", GetComputed<DatePart<&std::tm::tm_hour, 0>>, nullptr},
    {"current_minute", GetComputed<DatePart<&std::tm::tm_min, 0>>, nullptr},
    {"current_second", GetComputed<DatePart<&std::tm::tm_sec, 0>>, nullptr},
    {"event_type", GetGlobal<int32_t, &Current_Event_Type>, nullptr},
    {"event_number", GetGlobal<int32_t, &Current_Event_Number>, nullptr},
    {"event_object", GetGlobal<int32_t, &Current_Object>, nullptr},
    {"event_action", GetGlobal<int32_t, &Current_Action_Index>, nullptr},
    {"secure_mode", GetComputed<Zero>, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GetHeld<&Display_Error_Message>, SetHeld<&Display_Error_Message>},
    {"application_surface", GetGlobal<int32_t, &g_ApplicationSurface>, nullptr},
    {"font_texture_page_size", GetGlobal<int32_t, &g_nFontTextureSize>, SV_FontTexturePageSize},
    {"async_load", GetGlobal<int32_t, &g_HTTP_AsyncLoad>, nullptr},
    {"event_data", GetGlobal<int32_t, &g_Generic_EventData>, nullptr},
    {"iap_data", GetGlobal<int32_t, &g_IAP_EventData>, nullptr},
    {"display_aa", GetGlobal<int32_t, &Graphics::m_MultisampleAvail>, nullptr},
    {"delta_time", GetGlobal<int64_t, &g_KSC_DeltaTime>, nullptr},
    {"webgl_enabled", GetComputed<One>, nullptr},
};
} // namespace

constinit const BuiltinVariableFamily g_GameVariables = {kRows, int32_t(std::size(kRows))};

void SetWorkingDirectory()
{
    if (g_pWorkingDirectory) return;
    const char* path = g_pGameFileName ? g_pGameFileName : "";
    const char* separator = std::strrchr(path, '/');
    if (!separator) separator = std::strrchr(path, '\\');
    if (!separator)
    {
        g_pWorkingDirectory = QXStrDup("");
        return;
    }
    g_pWorkingDirectory = QXStrDup(std::string(path, size_t(separator - path) + 1).c_str());
    init_csol->Output("#########################################################################\n");
    init_csol->Output("####!!!!$$$$$$ pwd - %s\n", g_pWorkingDirectory);
    init_csol->Output("#########################################################################\n");
}

void FreeWorkingDirectory()
{
    QXStrFree(g_pWorkingDirectory);
    g_pWorkingDirectory = nullptr;
}
