// The dialog, message, splash and file-panel built-ins of the interaction family. The working
// dialogs are the asynchronous ones (Files/Debug/InputQuery): each returns its request id at once
// and the answer arrives as asynchronous event 63. The synchronous question and prompts only queue
// a message saying they are deprecated; the splash rows store their settings and show nothing.
#include "Files/Function/Function_Interaction_Dialog.h"

#include <cstdio>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Header.h"
#include "Files/Sprite/Sprite_Main.h"

// Turns script calls into stored settings, queued dialogs, shell windows or a single console line.
// Most rows read their arguments through an ArgumentView, hand them to a splash routine, to
// InputQuery or to a hook in g_DialogShell, and put any answer in `result`. A file panel runs from
// its row through FileRow and RunPanel to the filePanel hook, and the chosen path is whitelisted
// on the way back. The splash settings and the hooks are plain globals without a lock. Many rows
// end with IO_Clear, but the setters and the input prompts do not.
char* splash_opt_caption = nullptr;
uint8_t splash_opt_fullscreen = 0;
uint8_t splash_opt_showborder = 1;
int32_t splash_opt_width = 640;
int32_t splash_opt_height = 480;
uint8_t splash_opt_adapt = 1;
uint8_t splash_opt_ontop = 1;
int32_t splash_opt_backcol = 0;
uint8_t splash_opt_inmain = 1;
double splash_opt_scale = -1;
uint8_t splash_opt_showcursor = 1;
uint8_t splash_opt_modal = 1;
uint8_t splash_opt_stop_key = 1;
uint8_t splash_opt_stop_mouse = 1;

// The name is not looked at, so a missing file also answers true and ShowVideo does not reach its
// error. The image and text routines below behave the same way towards their callers.
bool Splash_Show_Movie(const char*, bool)
{
    return true;
}

bool Splash_Show_Image(const char*, int32_t)
{
    return true;
}

bool Splash_Show_Text(const char*, int32_t)
{
    return true;
}

// Fills in every hook, because the rows call them without a null test. A hook added to the struct
// needs a default here too, since `hooks` starts with indeterminate pointers. The lambdas must
// stay without captures, as only those convert to plain function pointers.
DialogShellHooks DialogShellHooks::Default()
{
    DialogShellHooks hooks;
    hooks.showMessageExt = [](const char*, const char*, const char*, const char*) { return int32_t(0); };
    hooks.setMessageBackground = [](CBackground*) {};
    hooks.setMessageButtonSprite = [](CSprite*) {};
    hooks.filePanel = [](bool, const char*, const char*, const char*, const std::vector<std::string>&)
    { return std::string(); };
    return hooks;
}
// Set by a call during static initialisation. Code in another source file's static initialisers
// must not use or replace the hooks, because this line may run after it and overwrite them.
DialogShellHooks g_DialogShell = DialogShellHooks::Default();

// ---- Filters and file panels --------------------------------------------------------------------

namespace
{
constexpr const char* kFilterSeparator = "--------------------";

// Keeps empty pieces, so n separators give n + 1 pieces: "a||b" gives "a", "" and "b", and an
// empty text gives one empty piece. parseFilterString depends on this, both for reading fields[0]
// and for telling descriptions from patterns by position.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from))
    {
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // After a trailing separator `from` equals the length, which substr accepts, so "a|" ends with
    // an empty piece.
    pieces.push_back(text.substr(from));
    return pieces;
}

// Adds the extensions of one pattern field: every "*." removed, then split at ';'.
void AddPattern(std::string pattern, std::vector<std::string>& extensions)
{
    // The search resumes at the place of the erase, because the text after it has moved there.
    // "*.png;*.jpg" becomes "png;*.jpg", then "png;jpg" with the second erase at 4, and yields png
    // and jpg. "*.*" is reduced to "*", the entry that allows any name.
    for (size_t at = pattern.find("*."); at != std::string::npos; at = pattern.find("*.", at))
        pattern.erase(at, 2);
    for (const std::string& extension : Split(pattern, ';'))
    {
        // An empty piece ("a;;b") names no extension; kept, it would allow only names ending in '.'.
        if (extension.empty()) continue;
        dbg_csol->Output("%s\n", extension.c_str());
        extensions.push_back(extension);
    }
}

// Shared by the open and save routines, which differ only in `save`. The caller owns the returned
// copy.
char* RunPanel(bool save, const char* filter, const char* defaultName, const char* directory,
               const char* title)
{
    // A null filter skips the parser together with its console lines. The list stays empty, which
    // the hook takes as no restriction.
    const std::vector<std::string> extensions =
        filter ? parseFilterString(filter) : std::vector<std::string>{};
    const std::string chosen = g_DialogShell.filePanel(save, defaultName, directory, title, extensions);
    // A cancelled panel logs the empty text, not a null.
    dbg_csol->Output(save ? "QXGetSaveFileName return = %s\n" : "QXGetOpenFileName return = %s\n",
                     chosen.c_str());
    // The copy is needed because `chosen` ends with this function. The hook's empty text for a
    // cancel becomes null here, and FileRow tests for that null.
    return chosen.empty() ? nullptr : QXStrDup(chosen.c_str());
}
} // namespace

// A single field is itself the pattern; with two or more, the fields at odd positions are the
// patterns. "Images|*.png;*.jpg|Text|*.txt" takes fields 1 and 3 and returns png, jpg, txt.
// Repeated extensions are kept.
std::vector<std::string> parseFilterString(const char* filter)
{
    dbg_csol->Output("%s\n", kFilterSeparator);
    dbg_csol->Output("%s\n", filter ? filter : "");
    std::vector<std::string> extensions;
    if (!filter || !*filter)
    {
        dbg_csol->Output("WARNING: No file filters found '%s'\n", filter ? filter : "");
        return extensions;
    }
    const std::vector<std::string> fields = Split(filter, '|');
    if (fields.size() == 1)
    {
        const std::string& only = fields[0];
        // These forms alone mean no restriction and leave the list empty. Without the test, ".*"
        // would go through unchanged as an extension, since it contains no "*." to remove.
        if (only != "*" && only != "*." && only != "*.*" && only != ".*") AddPattern(only, extensions);
    }
    else
    {
        // A last description without a pattern is ignored: in "A|*.a|B" only field 1 is read.
        for (size_t i = 1; i < fields.size(); i += 2)
            AddPattern(fields[i], extensions);
    }
    dbg_csol->Output("%s\n", kFilterSeparator);
    return extensions;
}

char* QXGetOpenFileName(const char* filter, const char* defaultName, const char* directory, const char* title)
{
    return RunPanel(false, filter, defaultName, directory, title);
}

char* QXGetSaveFileName(const char* filter, const char* defaultName, const char* directory, const char* title)
{
    return RunPanel(true, filter, defaultName, directory, title);
}

// ---- The rows ---------------------------------------------------------------------------------------

namespace
{
// The text form of a value (numbers as the runtime prints them), with the older data layout's '#'
// line breaks; engine heap, freed by the holder.
struct ShownText
{
    char* text = nullptr;
    explicit ShownText(const RValue& value)
    {
        GetTextFromArg(&value, 16, &text);
        String_Replace_Hash(text);
    }
    ~ShownText() { QXFree(text); }
    // A copy would hold the same pointer, and both destructors would free it.
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;
};

// Argument `index` as a text (QXGetString's rules); never null.
const char* Text(const ArgumentView& view, int index)
{
    // The pointer is borrowed from the argument: callers do not free it, and must copy it to keep
    // it past the call, as F_SplashSetCaption does.
    const char* text = view.String(index);
    return text ? text : "";
}

void ReplaceText(RValue& result, const char* text)
{
    // Null becomes "", which is how a cancelled file panel reaches the script.
    QXCreateString(&result, text ? text : "");
}

// The built-ins that have no counterpart here: their line on the debug console.
void NotImplemented(const char* line)
{
    dbg_csol->Output("%s\n", line);
}

// The synchronous question and prompts: a queued message naming the replacement (its id dropped;
// the acknowledgement still arrives as a message event).
void InteractiveFunctionDeprecated(const char* name, const char* replacement)
{
    static char s_text[256];
    std::snprintf(s_text, sizeof s_text,
                  "'%s' has been deprecated on this platform.\nPlease use '%s' instead.", name, replacement);
    InputQuery::ShowMessageASync(g_pWindowCaption, s_text);
    IO_Clear();
}

// A file-panel row: the chosen path whitelisted for reading (open) or writing (save), the path or
// "" as the result.
void FileRow(RValue& result, bool save, const char* filter, const char* name, const char* directory,
             const char* title)
{
    // Both panel routines return null on a cancel; nothing is then whitelisted and the result is
    // "". The path is freed last because the whitelist call and ReplaceText still read it.
    char* path = save ? QXGetSaveFileName(filter, name, directory, title)
                      : QXGetOpenFileName(filter, name, directory, title);
    if (path) AddToWhiteList(save ? g_pSaveWhitelist : g_pLoadWhitelist, path, false);
    ReplaceText(result, path);
    QXFree(path);
    IO_Clear();
}

// The setting's address is a template argument, so it must be a variable with static storage.
// Whatever the script passes, the stored byte is exactly 0 or 1.
template <uint8_t* setting> void StoreBool(int argc, RValue* args)
{
    *setting = ArgumentView(argc, args).Bool(0) ? 1 : 0;
}

// The full-screen flag of show_image, show_video and show_text, and its inverse as "in main".
void StoreFullScreen(bool fullScreen)
{
    // Writes both flags, so they are opposite after this call. The separate setters
    // F_SplashSetFullscreen and F_SplashSetMain change one flag each and can make them agree
    // again.
    splash_opt_fullscreen = fullScreen ? 1 : 0;
    splash_opt_inmain = fullScreen ? 0 : 1;
}

void ShowVideo(const char* name, bool loop)
{
    if (!Splash_Show_Movie(name, loop)) QXError("Video file not found (or name too long).");
    IO_Clear();
}

void ShowImage(const char* name, int32_t delay)
{
    if (!Splash_Show_Image(name, delay)) QXError("Image file not found.");
    IO_Clear();
}

void ShowSplashText(const char* name, int32_t delay)
{
    if (!Splash_Show_Text(name, delay)) QXError("Text file not found.");
    IO_Clear();
}
} // namespace

// Splash settings.

BUILTIN_ROUTINE(F_SplashSetCaption)
{
    const char* caption = Text(ArgumentView(argc, args), 0);
    // The old copy is freed before its pointer is overwritten, or it would leak. On the first call
    // the pointer is still null, so this relies on QXFree accepting null.
    QXFree(splash_opt_caption);
    splash_opt_caption = QXStrDup(caption);
}

BUILTIN_ROUTINE(F_SplashSetFullscreen)
{
    StoreBool<&splash_opt_fullscreen>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetBorder)
{
    StoreBool<&splash_opt_showborder>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetSize)
{
    const ArgumentView view(argc, args);
    splash_opt_width = view.Int32(0);
    splash_opt_height = view.Int32(1);
}

BUILTIN_ROUTINE(F_SplashSetAdapt)
{
    StoreBool<&splash_opt_adapt>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetTop)
{
    StoreBool<&splash_opt_ontop>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetColor)
{
    splash_opt_backcol = ArgumentView(argc, args).Int32(0);
}

BUILTIN_ROUTINE(F_SplashSetMain)
{
    StoreBool<&splash_opt_inmain>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetScale)
{
    splash_opt_scale = ArgumentView(argc, args).Real(0);
}

BUILTIN_ROUTINE(F_SplashSetCursor)
{
    StoreBool<&splash_opt_showcursor>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetInterrupt)
{
    StoreBool<&splash_opt_modal>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetStopKey)
{
    StoreBool<&splash_opt_stop_key>(argc, args);
}

BUILTIN_ROUTINE(F_SplashSetStopMouse)
{
    StoreBool<&splash_opt_stop_mouse>(argc, args);
}

// Splash screens.

BUILTIN_ROUTINE(F_SplashShowVideo)
{
    const ArgumentView view(argc, args);
    // Read into a local before the call below: C++ does not fix the order in which call arguments
    // are evaluated, and this keeps argument 0 read before argument 1. The other rows with several
    // arguments follow the same pattern.
    const char* name = Text(view, 0);
    ShowVideo(name, view.Bool(1));
}

BUILTIN_ROUTINE(F_SplashShowImage)
{
    const ArgumentView view(argc, args);
    const char* name = Text(view, 0);
    ShowImage(name, view.Int32(1));
}

BUILTIN_ROUTINE(F_SplashShowText)
{
    const ArgumentView view(argc, args);
    const char* name = Text(view, 0);
    ShowSplashText(name, view.Int32(1));
}

BUILTIN_ROUTINE(F_ShowImage)
{
    const ArgumentView view(argc, args);
    const char* name = Text(view, 0);
    // Stored before the image is requested, so the settings already match this call when
    // Splash_Show_Image runs. F_SplashShowImage leaves both flags as they were.
    StoreFullScreen(view.Bool(1));
    ShowImage(name, view.Int32(2));
}

BUILTIN_ROUTINE(F_ShowVideo)
{
    const ArgumentView view(argc, args);
    const char* name = Text(view, 0);
    StoreFullScreen(view.Bool(1));
    ShowVideo(name, view.Bool(2));
}

BUILTIN_ROUTINE(F_ShowText)
{
    const ArgumentView view(argc, args);
    const char* name = Text(view, 0);
    StoreFullScreen(view.Bool(1));
    splash_opt_backcol = view.Int32(2);
    ShowSplashText(name, view.Int32(3));
}

// Messages and questions.

BUILTIN_ROUTINE(F_ShowMessage)
{
    const ShownText text(ArgumentView(argc, args)[0]);
    if (g_isTarn && !g_DebugBuild) Debug_AddTag(1, "Show modal dialog");
    // The box holds the main thread: a connected debugger is served from a thread meanwhile.
    const bool served = DebuggerIsConnected();
    if (served) DebuggerRunBackgroundMessageLoop();
    ShowMessage(text.text);
    // Tests the value saved before the box opened, so the stop matches the start even if the
    // debugger connects or disconnects while the box is up.
    if (served) DebuggerStopBackgroundMessageLoop();
    IO_Clear();
}

BUILTIN_ROUTINE(F_ShowQuestion)
{
    // Writes no result and does not read the script's question.
    InteractiveFunctionDeprecated("show_question", "show_question_async");
}

BUILTIN_ROUTINE(F_ShowMessageAsync)
{
    const ShownText text(ArgumentView(argc, args)[0]);
    // The result is the request id, which the script needs to match the later event to this
    // message. The converted text is freed when this routine returns.
    ReplaceReal(&result, InputQuery::ShowMessageASync(g_pWindowCaption, text.text));
    IO_Clear();
}

BUILTIN_ROUTINE(F_ShowQuestionAsync)
{
    const ShownText text(ArgumentView(argc, args)[0]);
    ReplaceReal(&result, InputQuery::QuestionAsync(g_pWindowCaption, text.text));
    IO_Clear();
}

BUILTIN_ROUTINE(F_ShowError)
{
    const ArgumentView view(argc, args);
    const char* text = Text(view, 0);
    view.Bool(1); // read for its type test only
    // The script's text is the message, never the format.
    QXError("%s", text);
    if (g_isTarn && !g_DebugBuild) Debug_AddTag(1, "Show error");
}

BUILTIN_ROUTINE(F_ShowInfo)
{
    NotImplemented("show_info(str) not supported");
    IO_Clear();
}

BUILTIN_ROUTINE(F_LoadInfo)
{
    NotImplemented("load_info(str) not supported");
    ReplaceReal(&result, 0);
}

// The message window.

BUILTIN_ROUTINE(F_ShowMessageExt)
{
    const ArgumentView view(argc, args);
    const char* message = Text(view, 0);
    const char* button1 = Text(view, 1);
    const char* button2 = Text(view, 2);
    const char* button3 = Text(view, 3);
    // An empty caption reaches the hook as "", never as null.
    ReplaceReal(&result, g_DialogShell.showMessageExt(message, button1, button2, button3));
    IO_Clear();
}

BUILTIN_ROUTINE(F_MessageBackground)
{
    g_DialogShell.setMessageBackground(Background_Data(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_MessageButton)
{
    CSprite* sprite = Sprite_Data(ArgumentView(argc, args).Int32(0));
    // A null sprite is dropped, so the earlier button sprite stays in force. F_MessageBackground
    // makes no such test and passes on whatever Background_Data returns.
    if (sprite) g_DialogShell.setMessageButtonSprite(sprite);
}

// From here to F_MessageCaption the rows only log their line: arguments are not read, so their
// types are not tested, and `result` is left alone.
BUILTIN_ROUTINE(F_MessageAlpha)
{
    NotImplemented("message_alpha(alpha) not impleneted");
}

BUILTIN_ROUTINE(F_MessageTextFont)
{
    NotImplemented("message_text_font(name,size,color,style) not impleneted");
}

BUILTIN_ROUTINE(F_MessageButtonFont)
{
    NotImplemented("message_button_font(name,size,color,style) not impleneted");
}

BUILTIN_ROUTINE(F_MessageInputFont)
{
    NotImplemented("message_input_font(name,size,color,style) not impleneted");
}

BUILTIN_ROUTINE(F_MessageMouseColor)
{
    NotImplemented("message_mouse_color(col) not impleneted");
}

BUILTIN_ROUTINE(F_MessageInputColor)
{
    NotImplemented("message_input_color(col) not impleneted");
}

BUILTIN_ROUTINE(F_MessagePosition)
{
    NotImplemented("message_position(x,y) not impleneted");
}

BUILTIN_ROUTINE(F_MessageSize)
{
    NotImplemented("message_size(w,h)not impleneted");
}

BUILTIN_ROUTINE(F_MessageCaption)
{
    NotImplemented("message_caption(show,str) not impleneted");
}

BUILTIN_ROUTINE(F_ShowMenu)
{
    NotImplemented("show_menu(str,default) not implemented.");
    // The answer is 0 whatever default the script passed, as that argument is not read.
    ReplaceReal(&result, 0);
    IO_Clear();
}

BUILTIN_ROUTINE(F_ShowMenuPos)
{
    NotImplemented("show_menu_pos(X,Y,str,default) not implemented.");
    ReplaceReal(&result, 0);
    IO_Clear();
}

// Prompts.

BUILTIN_ROUTINE(F_GetInteger)
{
    InteractiveFunctionDeprecated("get_integer", "get_integer_async");
}

BUILTIN_ROUTINE(F_GetString)
{
    InteractiveFunctionDeprecated("get_string", "get_string_async");
}

// get_string_async and get_integer_async: the integer form reads its number from the answer's
// "value" key, so both queue the same input dialog.
BUILTIN_ROUTINE(F_GetStringAsync)
{
    const ArgumentView view(argc, args);
    // Converting the preset through ShownText lets it be a number as well as a text, which
    // get_integer_async needs: a default of 10 is shown as "10". The prompt is read as a text and
    // gets no '#' replacement.
    const ShownText preset(view[1]);
    const char* prompt = Text(view, 0);
    ReplaceReal(&result, InputQuery::InputAsync(g_pWindowCaption, prompt, preset.text));
}

BUILTIN_ROUTINE(F_GetIntegerAsync)
{
    F_GetStringAsync(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_GetLoginAsync)
{
    const ArgumentView view(argc, args);
    const char* userName = Text(view, 0);
    const char* password = Text(view, 1);
    // Unlike the other asynchronous dialogs, this one is given no window caption.
    ReplaceReal(&result, InputQuery::LoginASync(userName, password));
}

BUILTIN_ROUTINE(F_GetColor)
{
    NotImplemented("get_color(def) is not implemented");
    ReplaceReal(&result, 0);
    IO_Clear();
}

// Files and directories.

BUILTIN_ROUTINE(F_GetOpenFilename)
{
    const ArgumentView view(argc, args);
    const char* filter = Text(view, 0);
    // The short form has no directory or title and passes null for both, which the filePanel hook
    // allows. The extended form passes the script's texts, so there an omitted value is ""
    // instead.
    FileRow(result, false, filter, Text(view, 1), nullptr, nullptr);
}

BUILTIN_ROUTINE(F_GetSaveFilename)
{
    const ArgumentView view(argc, args);
    const char* filter = Text(view, 0);
    FileRow(result, true, filter, Text(view, 1), nullptr, nullptr);
}

namespace
{
void FileRowExt(RValue& result, bool save, int argc, RValue* args)
{
    const ArgumentView view(argc, args);
    const char* filter = Text(view, 0);
    const char* name = Text(view, 1);
    const char* directory = Text(view, 2);
    FileRow(result, save, filter, name, directory, Text(view, 3));
}
} // namespace

BUILTIN_ROUTINE(F_GetOpenFilenameExt)
{
    FileRowExt(result, false, argc, args);
}

BUILTIN_ROUTINE(F_GetSaveFilenameExt)
{
    FileRowExt(result, true, argc, args);
}

BUILTIN_ROUTINE(F_GetDirectory)
{
    NotImplemented("get_directory(dname) not implemented.");
    // The same answer a cancelled file panel gives, so a script that handles a cancel also handles
    // this row.
    ReplaceText(result, "");
    IO_Clear();
}

BUILTIN_ROUTINE(F_GetDirectoryAlt)
{
    NotImplemented("get_directory_alt(capt,root) not implemented.");
    ReplaceText(result, "");
    IO_Clear();
}
