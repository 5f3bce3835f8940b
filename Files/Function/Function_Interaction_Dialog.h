#pragma once
// Dialog, message, splash and file-panel built-ins of the interaction family, the splash settings
// and hooks, and the file panels' platform routines. The message window and the file panels are
// the shell's (Linux_Runner), reached through DialogShellHooks, which the shell installs.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/RValue.h"

class CInstance;
class CBackground;
class CSprite;

// Splash settings: the setters store them and nothing on this platform reads them.
extern char* splash_opt_caption;      // engine heap, null before the first; the setter frees the old one
extern uint8_t splash_opt_fullscreen; // 0
extern uint8_t splash_opt_showborder; // 1
extern int32_t splash_opt_width;      // 640
extern int32_t splash_opt_height;     // 480
extern uint8_t splash_opt_adapt;      // 1
extern uint8_t splash_opt_ontop;      // 1
extern int32_t splash_opt_backcol;    // 0
extern uint8_t splash_opt_inmain;     // 1
extern double splash_opt_scale;       // -1
extern uint8_t splash_opt_showcursor; // 1
extern uint8_t splash_opt_modal;      // 1
extern uint8_t splash_opt_stop_key;   // 1
extern uint8_t splash_opt_stop_mouse; // 1

// The splash screens: nothing is shown on this platform and each answers true (shown).
bool Splash_Show_Movie(const char* name, bool loop);
bool Splash_Show_Image(const char* name, int32_t delay);
bool Splash_Show_Text(const char* name, int32_t delay);

// What the dialog built-ins need of the shell. Default(): no window, so the message window
// answers 0 at once, its settings are dropped and every file panel is cancelled.
struct DialogShellHooks
{
    // The message window with up to three button captions; its answer.
    int32_t (*showMessageExt)(const char* message, const char* button1, const char* button2,
                              const char* button3);
    void (*setMessageBackground)(CBackground* background);
    void (*setMessageButtonSprite)(CSprite* sprite);
    // Runs a file panel modally: the name field preset from `defaultName` and `directory` (each
    // may be null), `title` as its message (may be null), restricted to `extensions` when not
    // empty ("*" allows any). The chosen absolute path, or "" when cancelled.
    std::string (*filePanel)(bool save, const char* defaultName, const char* directory, const char* title,
                             const std::vector<std::string>& extensions);
    static DialogShellHooks Default();
};
extern DialogShellHooks g_DialogShell;

// The extensions a legacy filter ("description|pattern|description|pattern...") allows, in
// order; empty for no restriction. Writes the filter and each extension to the debug console.
std::vector<std::string> parseFilterString(const char* filter);
// The open and save panels: the chosen path as an engine-heap copy (the caller frees it with
// QXFree), or null when cancelled. Each writes one line with the result.
char* QXGetOpenFileName(const char* filter, const char* defaultName, const char* directory,
                        const char* title);
char* QXGetSaveFileName(const char* filter, const char* defaultName, const char* directory,
                        const char* title);

// The routines of the dialog rows; the interaction family's table (Function_Interaction.cpp)
// registers them.
#define DIALOG_ROUTINE(name)                                                                                 \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Splash settings and screens.
DIALOG_ROUTINE(F_SplashSetCaption);
DIALOG_ROUTINE(F_SplashSetFullscreen);
DIALOG_ROUTINE(F_SplashSetBorder);
DIALOG_ROUTINE(F_SplashSetSize);
DIALOG_ROUTINE(F_SplashSetAdapt);
DIALOG_ROUTINE(F_SplashSetTop);
DIALOG_ROUTINE(F_SplashSetColor);
DIALOG_ROUTINE(F_SplashSetMain);
DIALOG_ROUTINE(F_SplashSetScale);
DIALOG_ROUTINE(F_SplashSetCursor);
DIALOG_ROUTINE(F_SplashSetInterrupt);
DIALOG_ROUTINE(F_SplashSetStopKey);
DIALOG_ROUTINE(F_SplashSetStopMouse);
DIALOG_ROUTINE(F_SplashShowVideo);
DIALOG_ROUTINE(F_SplashShowImage);
DIALOG_ROUTINE(F_SplashShowText);
DIALOG_ROUTINE(F_ShowImage);
DIALOG_ROUTINE(F_ShowVideo);
DIALOG_ROUTINE(F_ShowText);
// Messages and questions.
DIALOG_ROUTINE(F_ShowMessage);
DIALOG_ROUTINE(F_ShowQuestion);
DIALOG_ROUTINE(F_ShowMessageAsync);
DIALOG_ROUTINE(F_ShowQuestionAsync);
DIALOG_ROUTINE(F_ShowError);
DIALOG_ROUTINE(F_ShowInfo);
DIALOG_ROUTINE(F_LoadInfo);
// The message window and its legacy settings.
DIALOG_ROUTINE(F_ShowMessageExt);
DIALOG_ROUTINE(F_MessageBackground);
DIALOG_ROUTINE(F_MessageButton);
DIALOG_ROUTINE(F_MessageAlpha);
DIALOG_ROUTINE(F_MessageTextFont);
DIALOG_ROUTINE(F_MessageButtonFont);
DIALOG_ROUTINE(F_MessageInputFont);
DIALOG_ROUTINE(F_MessageMouseColor);
DIALOG_ROUTINE(F_MessageInputColor);
DIALOG_ROUTINE(F_MessagePosition);
DIALOG_ROUTINE(F_MessageSize);
DIALOG_ROUTINE(F_MessageCaption);
DIALOG_ROUTINE(F_ShowMenu);
DIALOG_ROUTINE(F_ShowMenuPos);
// Prompts, colour, files and directories.
DIALOG_ROUTINE(F_GetInteger);
DIALOG_ROUTINE(F_GetIntegerAsync);
DIALOG_ROUTINE(F_GetString);
DIALOG_ROUTINE(F_GetStringAsync);
DIALOG_ROUTINE(F_GetLoginAsync);
DIALOG_ROUTINE(F_GetColor);
DIALOG_ROUTINE(F_GetOpenFilename);
DIALOG_ROUTINE(F_GetSaveFilename);
DIALOG_ROUTINE(F_GetOpenFilenameExt);
DIALOG_ROUTINE(F_GetSaveFilenameExt);
DIALOG_ROUTINE(F_GetDirectory);
DIALOG_ROUTINE(F_GetDirectoryAlt);
