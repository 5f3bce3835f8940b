#pragma once
// Dialog, message, splash and file-panel built-ins of the interaction family, the splash settings
// and hooks, and the file panels' platform routines. The message window and the file panels are
// the shell's (Linux_Runner), reached through DialogShellHooks, which the shell installs.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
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

// Splash settings and screens.
BUILTIN_ROUTINE(F_SplashSetCaption);
BUILTIN_ROUTINE(F_SplashSetFullscreen);
BUILTIN_ROUTINE(F_SplashSetBorder);
BUILTIN_ROUTINE(F_SplashSetSize);
BUILTIN_ROUTINE(F_SplashSetAdapt);
BUILTIN_ROUTINE(F_SplashSetTop);
BUILTIN_ROUTINE(F_SplashSetColor);
BUILTIN_ROUTINE(F_SplashSetMain);
BUILTIN_ROUTINE(F_SplashSetScale);
BUILTIN_ROUTINE(F_SplashSetCursor);
BUILTIN_ROUTINE(F_SplashSetInterrupt);
BUILTIN_ROUTINE(F_SplashSetStopKey);
BUILTIN_ROUTINE(F_SplashSetStopMouse);
BUILTIN_ROUTINE(F_SplashShowVideo);
BUILTIN_ROUTINE(F_SplashShowImage);
BUILTIN_ROUTINE(F_SplashShowText);
BUILTIN_ROUTINE(F_ShowImage);
BUILTIN_ROUTINE(F_ShowVideo);
BUILTIN_ROUTINE(F_ShowText);
// Messages and questions.
BUILTIN_ROUTINE(F_ShowMessage);
BUILTIN_ROUTINE(F_ShowQuestion);
BUILTIN_ROUTINE(F_ShowMessageAsync);
BUILTIN_ROUTINE(F_ShowQuestionAsync);
BUILTIN_ROUTINE(F_ShowError);
BUILTIN_ROUTINE(F_ShowInfo);
BUILTIN_ROUTINE(F_LoadInfo);
// The message window and its legacy settings.
BUILTIN_ROUTINE(F_ShowMessageExt);
BUILTIN_ROUTINE(F_MessageBackground);
BUILTIN_ROUTINE(F_MessageButton);
BUILTIN_ROUTINE(F_MessageAlpha);
BUILTIN_ROUTINE(F_MessageTextFont);
BUILTIN_ROUTINE(F_MessageButtonFont);
BUILTIN_ROUTINE(F_MessageInputFont);
BUILTIN_ROUTINE(F_MessageMouseColor);
BUILTIN_ROUTINE(F_MessageInputColor);
BUILTIN_ROUTINE(F_MessagePosition);
BUILTIN_ROUTINE(F_MessageSize);
BUILTIN_ROUTINE(F_MessageCaption);
BUILTIN_ROUTINE(F_ShowMenu);
BUILTIN_ROUTINE(F_ShowMenuPos);
// Prompts, colour, files and directories.
BUILTIN_ROUTINE(F_GetInteger);
BUILTIN_ROUTINE(F_GetIntegerAsync);
BUILTIN_ROUTINE(F_GetString);
BUILTIN_ROUTINE(F_GetStringAsync);
BUILTIN_ROUTINE(F_GetLoginAsync);
BUILTIN_ROUTINE(F_GetColor);
BUILTIN_ROUTINE(F_GetOpenFilename);
BUILTIN_ROUTINE(F_GetSaveFilename);
BUILTIN_ROUTINE(F_GetOpenFilenameExt);
BUILTIN_ROUTINE(F_GetSaveFilenameExt);
BUILTIN_ROUTINE(F_GetDirectory);
BUILTIN_ROUTINE(F_GetDirectoryAlt);
