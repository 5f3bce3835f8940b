// The steam_* built-ins: thin bindings over the Steam layer. Each tests Steam_IsInitialised
// first; while Steam is not running it answers its "not initialised" value (mostly real -1) and
// calls nothing. Steam ids, item ids and update and query handles travel as int64 values, never
// through a double.
#include "Files/Function/Function_Steam.h"

#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Array.h"
#include "Files/Steam/Steam.h"
#include "Files/Steam/Steam_Modules.h"
#include "Platform/MemoryManager.h"

namespace
{
// The common first step: false when Steam runs; otherwise the result becomes the real `answer`.
bool NotRunning(RValue& result, double answer = -1)
{
    // The false path leaves the result untouched, so the caller goes on and sets it from the
    // layer's answer.
    if (Steam_IsInitialised()) return false;
    // Answered here so that a caller only has to return. The default -1 keeps "no Steam" apart
    // from a layer answer of 0; built-ins that pass 0 give up that difference.
    ReplaceReal(result, answer);
    return true;
}

// The empty string of a built-in that answers with a text.
bool NotRunningText(RValue& result)
{
    if (Steam_IsInitialised()) return false;
    // A text built-in stays a text without Steam, so a script can join or compare the result
    // without testing its kind first.
    QXCreateString(&result, "");
    return true;
}

// The gate for built-ins that answer with an id or handle. The -1 is an int64, not a real, so the
// result has the same kind whether Steam runs or not.
bool NotRunningHandle(RValue& result)
{
    if (Steam_IsInitialised()) return false;
    ReplaceInt64(result, -1);
    return true;
}

// The cast keeps all 64 bits. A handle with its top bit set sits in the script value as a negative
// int64 and comes back whole: -1 turns into 18446744073709551615.
uint64_t GetSteamHandle(const RValue* args, int n)
{
    return uint64_t(QXGetInt64(args, n));
}

// The inverse of GetSteamHandle, so a handle given to a script and passed back is the same number.
// A real would not do: 9007199254740993 (2^53 + 1) has no exact double and would become
// 9007199254740992.
void ReplaceSteamHandle(RValue& result, uint64_t handle)
{
    ReplaceInt64(result, int64_t(handle));
}

// Turns a null from the layer into the empty text, so callers can hand on a returned pointer
// without testing it themselves.
void ReplaceSteamText(RValue& result, const char* text)
{
    QXCreateString(&result, text ? text : "");
}

// ---- Overlay, user and app ------------------------------------------------------------------------

BUILTIN_ROUTINE(F_Steam_Initialised)
{
    // The one built-in that needs no gate, since the state itself is the answer: 1 or 0, never -1.
    // Scripts can call it to tell "no Steam" from a real answer of the others.
    ReplaceReal(result, Steam_IsInitialised() ? 1 : 0);
}

// Unlike its neighbours it reads its argument ahead of the gate. Moving the read below the gate
// would let a wrong kind pass unnoticed while Steam is off.
BUILTIN_ROUTINE(F_Steam_ActivateOverlay)
{
    const int32_t index = QXGetInt32(args, 0); // read first: a wrong kind is an error even without Steam
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Friends_ActivateGameOverlay(index));
}

// Gives -1 while Steam is off, so a script must not take a result other than 0 to mean that the
// overlay is enabled.
BUILTIN_ROUTINE(F_Steam_OverlayEnabled)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Utils_IsOverlayEnabled());
}

// Asks the Friends side of the layer, while the enabled test above asks Utils; the two answers are
// separate questions and neither is derived from the other.
BUILTIN_ROUTINE(F_Steam_OverlayActive)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Friends_IsOverlayActive());
}

BUILTIN_ROUTINE(F_Steam_ActivateOverlayBrowser)
{
    // Here "no Steam" is 0 instead of the usual -1, as in the user and store variants below. The
    // text is read only after this test, so without Steam the argument is not looked at.
    if (NotRunning(result, 0)) return;
    ReplaceReal(result, Steam_Friends_ActivateOverlayBrowser(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_ActivateOverlayUser)
{
    if (NotRunning(result, 0)) return;
    // The page goes into a local so that argument 0 is read before argument 1. Inside a single
    // call C++ leaves the order of evaluation open, and which wrong argument is met first would
    // then depend on the compiler. The built-ins below with several arguments use the same
    // pattern.
    const char* page = QXGetString(args, 0);
    ReplaceReal(result, Steam_Friends_ActivateOverlayUser(page, GetSteamHandle(args, 1)));
}

BUILTIN_ROUTINE(F_Steam_ActivateOverlayStore)
{
    if (NotRunning(result, 0)) return;
    // The script value is read as int32 and then taken as unsigned, so a negative argument wraps
    // modulo 2^32: -1 becomes 4294967295.
    ReplaceReal(result, Steam_Friends_ActivateOverlayStore(uint32_t(QXGetInt32(args, 0))));
}

// Scripts know it as steam_get_persona_name. Both the gate and the null case give the empty text,
// so an empty result does not say which of the two happened.
BUILTIN_ROUTINE(F_Steam_GetPersonalName)
{
    if (NotRunningText(result)) return;
    ReplaceSteamText(result, Steam_Friends_GetPersonaName());
}

// Answers with a number, not with the name: the layer's return value goes through ReplaceReal, and
// 0 stands for "no Steam". The user id must arrive as an int64 to keep its low digits.
BUILTIN_ROUTINE(F_Steam_GetUserPersonaName)
{
    if (NotRunning(result, 0)) return;
    ReplaceReal(result, Steam_Friends_GetUserPersonaName(GetSteamHandle(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_IsLoggedOn)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_User_IsLoggedOn());
}

BUILTIN_ROUTINE(F_Steam_GetSteamID)
{
    // Needs the handle gate: with NotRunning the result would be a real without Steam and an int64
    // with it.
    if (NotRunningHandle(result)) return;
    ReplaceSteamHandle(result, Steam_User_GetSteamID());
}

BUILTIN_ROUTINE(F_Steam_GetUserAccountId)
{
    if (NotRunning(result)) return;
    // A real is enough here, unlike for the full Steam id: an account id has 32 bits, and a double
    // holds whole numbers exactly up to 2^53.
    ReplaceReal(result, Steam_User_GetAccountID());
}

BUILTIN_ROUTINE(F_Steam_GetAppId)
{
    if (NotRunning(result)) return;
    // App ids are 32-bit numbers as well, so the real loses nothing.
    ReplaceReal(result, Steam_Utils_GetAppId());
}

// The argument is not read.
BUILTIN_ROUTINE(F_SteamCurrentGameLanguage)
{
    if (NotRunningText(result)) return;
    ReplaceSteamText(result, Steam_Apps_CurrentGameLanguage());
}

// Like steam_current_game_language it is registered with one argument and does not read it. The
// row's count must stay 1 as long as scripts pass one.
BUILTIN_ROUTINE(F_SteamAvailableGameLanguages)
{
    if (NotRunningText(result)) return;
    ReplaceSteamText(result, Steam_Apps_AvailableGameLanguages());
}

// ---- Cloud files and Workshop publishing ----------------------------------------------------------

BUILTIN_ROUTINE(F_Steam_IsCloudEnabledForApp)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_RemoteStorage_IsCloudEnabledForApp());
}

// The account's setting is asked apart from the app's above. A script that wants to know whether
// cloud files can be used has to look at both, and at -1 for no Steam.
BUILTIN_ROUTINE(F_Steam_IsCloudEnabledForAccount)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_RemoteStorage_IsCloudEnabledForAccount());
}

BUILTIN_ROUTINE(F_Steam_FilePersisted)
{
    if (NotRunning(result)) return;
    // The name is read inside the call, which is fine with a single argument because there is no
    // order to keep.
    ReplaceReal(result, Steam_RemoteStorage_FilePersisted(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_GetQuotaTotal)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_RemoteStorage_GetQuotaTotal());
}

BUILTIN_ROUTINE(F_Steam_GetQuotaFree)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_RemoteStorage_GetQuotaFree());
}

BUILTIN_ROUTINE(F_Steam_FileWrite)
{
    if (NotRunning(result)) return;
    // Name and data are fetched in order before the number in argument 2 is read within the call,
    // so the arguments are taken 0, 1, 2.
    const char* name = QXGetString(args, 0);
    const char* data = QXGetString(args, 1);
    ReplaceReal(result, Steam_RemoteStorage_FileWrite(name, data, QXGetInt32(args, 2)));
}

BUILTIN_ROUTINE(F_Steam_FileWriteFile)
{
    if (NotRunning(result)) return;
    // Argument 0 is the name in the cloud and argument 1 the second text of the layer call. Both
    // are plain strings, so swapping them would still compile.
    const char* cloudName = QXGetString(args, 0);
    ReplaceReal(result, Steam_RemoteStorage_FileWriteFile(cloudName, QXGetString(args, 1)));
}

BUILTIN_ROUTINE(F_Steam_FileRead)
{
    if (NotRunningText(result)) return;
    // The layer hands over a buffer that this routine has to release. A null is possible as far as
    // this code is concerned: it becomes the empty text.
    char* text = Steam_RemoteStorage_FileRead(QXGetString(args, 0));
    ReplaceSteamText(result, text);
    // Has to come after the result is made, because the text is read from this buffer. An early
    // return put between the two lines would leak it.
    MemoryManager::Free(text);
}

BUILTIN_ROUTINE(F_Steam_FileDelete)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_RemoteStorage_FileDelete(QXGetString(args, 0)));
}

// Three kinds of answer reach the script: the layer's own values and -1 for no Steam. Code that
// treats -1 as "exists" would be wrong on a machine without Steam.
BUILTIN_ROUTINE(F_Steam_FileExists)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_RemoteStorage_FileExists(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_FileSize)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_RemoteStorage_FileSize(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_FileShare)
{
    if (NotRunning(result)) return;
    // The layer's number is passed on as a real, so this result is not one of the int64 handles
    // that GetSteamHandle reads elsewhere.
    ReplaceReal(result, Steam_RemoteStorage_FileShare(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_PublishWorkshopFile)
{
    if (NotRunning(result)) return;
    // Four texts in a row, which the compiler cannot tell apart: file, preview and title are named
    // locals to keep their positions visible, and argument 3 follows last.
    const char* file = QXGetString(args, 0);
    const char* preview = QXGetString(args, 1);
    const char* title = QXGetString(args, 2);
    ReplaceReal(result, Steam_RemoteStorage_PublishWorkshopFile(file, preview, title, QXGetString(args, 3)));
}

// ---- Screenshots ----------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_Steam_IsScreenshotRequested)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Screenshots_IsScreenshotRequested());
}

BUILTIN_ROUTINE(F_Steam_SendScreenshotToSteam)
{
    if (NotRunning(result)) return;
    const char* file = QXGetString(args, 0);
    // The width is taken from argument 1 before argument 2 is read in the call, so the two numbers
    // keep their script order.
    const int32_t width = QXGetInt32(args, 1);
    ReplaceReal(result, Steam_Screenshots_SendScreenshotToSteam(file, width, QXGetInt32(args, 2)));
}

// ---- Stats and achievements -----------------------------------------------------------------------

BUILTIN_ROUTINE(F_Steam_StatsReady)
{
    if (NotRunning(result)) return;
    // Gives -1 without Steam, so a script that waits for the stats should compare with the wanted
    // value and not just loop while the result is 0; otherwise -1 would end the wait.
    ReplaceReal(result, Steam_UserStats_StatsReady());
}

BUILTIN_ROUTINE(F_Steam_SetAchievement)
{
    if (NotRunning(result)) return;
    // The achievement is named by its text; the layer's return value goes to the script as it is,
    // so -1 from the gate is the only answer made here.
    ReplaceReal(result, Steam_UserStats_SetAchievement(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_GetAchievement)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_UserStats_GetAchievement(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_ClearAchievement)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_UserStats_ClearAchievement(QXGetString(args, 0)));
}

// Steam declares a stat as whole number or float, and the setter must match that declaration. This
// one reads an int32, the next one a real, so they are not interchangeable.
BUILTIN_ROUTINE(F_Steam_SetStatInt)
{
    if (NotRunning(result)) return;
    const char* name = QXGetString(args, 0);
    ReplaceReal(result, Steam_UserStats_SetStatInt(name, QXGetInt32(args, 1)));
}

BUILTIN_ROUTINE(F_Steam_SetStatFloat)
{
    if (NotRunning(result)) return;
    const char* name = QXGetString(args, 0);
    ReplaceReal(result, Steam_UserStats_SetStatFloat(name, QXGetReal(args, 1)));
}

BUILTIN_ROUTINE(F_Steam_SetStatAvgRate)
{
    if (NotRunning(result)) return;
    const char* name = QXGetString(args, 0);
    // Both numbers stay reals, count first and argument 2 second. They are not divided here; the
    // pair goes to the layer, so exchanging them would compile and give a different rate.
    const double count = QXGetReal(args, 1);
    ReplaceReal(result, Steam_UserStats_SetStatAvgRate(name, count, QXGetReal(args, 2)));
}

// A stat can hold -1 itself, which then looks the same as the gate's answer. A script that must
// tell the two apart asks steam_initialised first.
BUILTIN_ROUTINE(F_Steam_GetStatInt)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_UserStats_GetStatInt(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_GetStatFloat)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_UserStats_GetStatFloat(QXGetString(args, 0)));
}

BUILTIN_ROUTINE(F_Steam_GetStatAvgRate)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_UserStats_GetStatAvgRate(QXGetString(args, 0)));
}

// Neither reset sets a result.
BUILTIN_ROUTINE(F_Steam_ResetAllStats)
{
    // Tests Steam directly because NotRunning would write -1 into the result, and the resets leave
    // the result alone in both cases.
    if (Steam_IsInitialised()) Steam_UserStats_ResetAllStats();
}

BUILTIN_ROUTINE(F_Steam_ResetAllStatsAchievements)
{
    // Goes further than the reset above: achievements are cleared along with the stats.
    if (Steam_IsInitialised()) Steam_UserStats_ResetAllStatsAndAchievements();
}

// ---- Leaderboards ---------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_Steam_CreateLeaderboard)
{
    if (NotRunning(result)) return;
    const char* name = QXGetString(args, 0);
    // The sort number and argument 2 are both int32 and sit side by side in the layer call, so the
    // local also marks which one comes first.
    const int32_t sort = QXGetInt32(args, 1);
    ReplaceReal(result, Steam_UserStats_CreateLeaderboard(name, sort, QXGetInt32(args, 2)));
}

// Shared body of the four upload built-ins. Name and score are at 0 and 1 in each; withBuffer says
// that argument 2 is a buffer, and forceArg is the position of the force flag or -1 when the
// built-in has none. Called with ("top", 500, 4, true), the buffer-and-force form reaches the
// layer as ("top", 500, 4, true); the plain form with ("top", 500) as ("top", 500, -1, false).
void UploadScore(RValue& result, RValue* args, bool withBuffer, int forceArg)
{
    if (NotRunning(result)) return;
    const char* name = QXGetString(args, 0);
    const int32_t score = QXGetInt32(args, 1);
    // -1 stands for "no buffer". Argument 2 must not be read as a buffer without withBuffer,
    // because in the ext form that position holds the force flag.
    const int32_t buffer = withBuffer ? QXGetInt32(args, 2) : -1;
    // The range test has to come first: with forceArg -1 the && stops there, and the argument
    // before the start of args is not read.
    const bool force = forceArg >= 0 && QXGetBool(args, forceArg);
    ReplaceReal(result, Steam_UserStats_UploadScore(name, score, buffer, force));
}

BUILTIN_ROUTINE(F_Steam_UploadScore)
{
    UploadScore(result, args, false, -1);
}

BUILTIN_ROUTINE(F_Steam_UploadScoreExt)
{
    // Without a buffer the force flag is the third argument, position 2.
    UploadScore(result, args, false, 2);
}

BUILTIN_ROUTINE(F_Steam_UploadScoreBuffer)
{
    UploadScore(result, args, true, -1);
}

BUILTIN_ROUTINE(F_Steam_UploadScoreBufferExt)
{
    // The buffer takes position 2, so the flag moves to 3. Its row registers four arguments; the
    // positions here and the counts in the table must change together.
    UploadScore(result, args, true, 3);
}

BUILTIN_ROUTINE(F_Steam_DownloadScores)
{
    if (NotRunning(result)) return;
    const char* name = QXGetString(args, 0);
    // The two bounds go to the layer in the order given; they are neither swapped nor clamped on
    // the way.
    const int32_t first = QXGetInt32(args, 1);
    ReplaceReal(result, Steam_UserStats_DownloadScores(name, first, QXGetInt32(args, 2)));
}

BUILTIN_ROUTINE(F_Steam_DownloadScoresUserRange)
{
    if (NotRunning(result)) return;
    const char* name = QXGetString(args, 0);
    // Read as signed int32, so a negative start, for places ahead of the user, reaches the layer
    // with its sign.
    const int32_t start = QXGetInt32(args, 1);
    ReplaceReal(result, Steam_UserStats_DownloadScoresAroundUser(name, start, QXGetInt32(args, 2)));
}

BUILTIN_ROUTINE(F_Steam_DownloadFriendsScores)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_UserStats_DownloadFriendsScores(QXGetString(args, 0)));
}

// ---- Workshop items -------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_Steam_UGCDownload)
{
    if (NotRunning(result)) return;
    // Argument 0 is a 64-bit file handle and has to go through GetSteamHandle; a script that kept
    // it as a real may already have lost its low digits.
    const uint64_t handle = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_Download(handle, QXGetString(args, 1)));
}

BUILTIN_ROUTINE(F_SteamUGC_CreateItem)
{
    if (NotRunning(result)) return;
    const int32_t app = QXGetInt32(args, 0);
    // The app id is made unsigned for the layer, while the number in argument 1 stays signed.
    ReplaceReal(result, Steam_Ugc_CreateItem(uint32_t(app), QXGetInt32(args, 1)));
}

// Without Steam the result is left as the gate gave it.
BUILTIN_ROUTINE(F_SteamUGC_StartItemUpdate)
{
    // A direct test, since NotRunning or NotRunningHandle would write -1 and this built-in leaves
    // the result as it found it.
    if (!Steam_IsInitialised()) return;
    const uint64_t item = GetSteamHandle(args, 1);
    // The returned handle is what the item setters below take as argument 0. A script starts the
    // update here, sets title, tags, content and so on, and ends with
    // steam_ugc_submit_item_update. The item is argument 1 and the app argument 0, so the item is
    // read first.
    ReplaceSteamHandle(result, Steam_Ugc_StartItemUpdate(uint32_t(QXGetInt32(args, 0)), item));
}

BUILTIN_ROUTINE(F_SteamUGC_SetItemTitle)
{
    if (NotRunning(result)) return;
    // This is the handle from steam_ugc_start_item_update, not the item id. Both are int64 values,
    // so nothing in the kinds would reveal a mix-up.
    const uint64_t update = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_SetItemTitle(update, QXGetString(args, 1)));
}

BUILTIN_ROUTINE(F_SteamUGC_SetItemDesc)
{
    if (NotRunning(result)) return;
    const uint64_t update = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_SetItemDesc(update, QXGetString(args, 1)));
}

BUILTIN_ROUTINE(F_SteamUGC_SetItemVis)
{
    if (NotRunning(result)) return;
    const uint64_t update = GetSteamHandle(args, 0);
    // The visibility travels as a plain int32, and its meaning is left to the layer.
    ReplaceReal(result, Steam_Ugc_SetItemVis(update, QXGetInt32(args, 1)));
}

// The string items of the array in argument 1; a value that is not an array, an empty array or
// one without strings gives real 0 and calls nothing.
BUILTIN_ROUTINE(F_SteamUGC_SetItemTags)
{
    if (NotRunning(result)) return;
    // Set ahead of the tests, so that the two plain returns below leave 0 and only the last line
    // replaces it.
    ReplaceReal(result, 0);
    // The order matters: argc is tested before args[1] is touched, and the kind before pArray is
    // used, as the pointer means something only for an array.
    if (argc < 2 || KIND_RValue(&args[1]) != VALUE_ARRAY || !args[1].pArray) return;
    const RefDynamicArrayOfRValue* array = args[1].pArray;
    // Holds bare pointers and owns no text, so the list is good only for the layer call at the end
    // of this routine.
    std::vector<const char*> tags;
    // Entries of other kinds are skipped and the rest keep their order: ["map", 3, "coop"] gives
    // two tags, "map" and "coop".
    for (int32_t i = 0; i < array->length; ++i)
        if (array->m_Array[i].kind == VALUE_STRING) tags.push_back(RValue_Text(&array->m_Array[i]));
    if (tags.empty()) return;
    // Read only when there is something to send, so a call without usable tags ends before the
    // handle is looked at.
    const uint64_t update = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_SetItemTags(update, tags.data(), int32_t(tags.size())));
}

BUILTIN_ROUTINE(F_SteamUGC_SetItemContent)
{
    if (NotRunning(result)) return;
    const uint64_t update = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_SetItemContent(update, QXGetString(args, 1)));
}

BUILTIN_ROUTINE(F_SteamUGC_SetItemPreview)
{
    if (NotRunning(result)) return;
    const uint64_t update = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_SetItemPreview(update, QXGetString(args, 1)));
}

// Last step of an item update: the changes set on this handle are sent together, with the text in
// argument 1. Setters called for the same update belong before it.
BUILTIN_ROUTINE(F_SteamUGC_SubmitItemUpdate)
{
    if (NotRunning(result)) return;
    const uint64_t update = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_SubmitItemUpdate(update, QXGetString(args, 1)));
}

// Registered with one argument; the map in argument 1 is filled only when it is given.
BUILTIN_ROUTINE(F_SteamUGC_GetItemUpdateProgress)
{
    if (NotRunning(result)) return;
    const uint64_t update = GetSteamHandle(args, 0);
    // -1 tells the layer that no map was given. The argc test guards the read: with one argument,
    // args[1] is not there to be read.
    ReplaceReal(result, Steam_Ugc_GetItemUpdateProgress(update, argc >= 2 ? QXGetInt32(args, 1) : -1));
}

BUILTIN_ROUTINE(F_SteamUGC_SubscribeItem)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Ugc_SubscribeItem(GetSteamHandle(args, 0)));
}

BUILTIN_ROUTINE(F_SteamUGC_UnsubscribeItem)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Ugc_UnsubscribeItem(GetSteamHandle(args, 0)));
}

BUILTIN_ROUTINE(F_SteamUGC_GetNumSubscribedItems)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Ugc_NumSubscribedItems());
}

// The result is one number from the layer, not the item ids themselves; argument 0 is the int32
// handed over with the request.
BUILTIN_ROUTINE(F_SteamUGC_GetSubscribedItems)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Ugc_GetSubscribedItems(QXGetInt32(args, 0)));
}

BUILTIN_ROUTINE(F_SteamUGC_GetItemInstallInfo)
{
    if (NotRunning(result)) return;
    // Here argument 0 is an item id, whereas the update setters above expect an update handle in
    // the same place.
    const uint64_t item = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_GetItemInstallInfo(item, QXGetInt32(args, 1)));
}

BUILTIN_ROUTINE(F_SteamUGC_GetItemUpdateInfo)
{
    if (NotRunning(result)) return;
    const uint64_t item = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_GetItemUpdateInfo(item, QXGetInt32(args, 1)));
}

BUILTIN_ROUTINE(F_SteamUGC_RequestItemDetails)
{
    if (NotRunning(result)) return;
    const uint64_t item = GetSteamHandle(args, 0);
    ReplaceReal(result, Steam_Ugc_RequestItemDetails(item, QXGetInt32(args, 1)));
}

// The first `count` arguments as int32, in order.
void ReadInts(const RValue* args, int count, int32_t* out)
{
    // Needs at least `count` arguments in args and as many places in out. In the four query
    // built-ins below, the array size, the count passed and the number in the table row are
    // therefore the same, and must be changed together.
    for (int i = 0; i < count; ++i)
        out[i] = QXGetInt32(args, i);
}

// First step of a query: the handle it returns goes to the query setters and then to
// steam_ugc_send_query. Failure without Steam is int64 -1, the same kind as a real handle.
BUILTIN_ROUTINE(F_SteamUGC_CreateQueryUser)
{
    if (NotRunningHandle(result)) return;
    int32_t v[4];
    ReadInts(args, 4, v);
    ReplaceSteamHandle(result, Steam_Ugc_CreateQueryUser(v[0], v[1], v[2], v[3]));
}

BUILTIN_ROUTINE(F_SteamUGC_CreateQueryUserEx)
{
    if (NotRunningHandle(result)) return;
    // Seven here, as in the call below and the row in kSteamRows. A smaller array would let
    // ReadInts write past its end.
    int32_t v[7];
    ReadInts(args, 7, v);
    ReplaceSteamHandle(result, Steam_Ugc_CreateQueryUserEx(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}

BUILTIN_ROUTINE(F_SteamUGC_CreateQueryAll)
{
    if (NotRunningHandle(result)) return;
    int32_t v[3];
    ReadInts(args, 3, v);
    ReplaceSteamHandle(result, Steam_Ugc_CreateQueryAll(v[0], v[1], v[2]));
}

// The longer form of the query above: five numbers where that one takes three, passed on in script
// order.
BUILTIN_ROUTINE(F_SteamUGC_CreateQueryAllEx)
{
    if (NotRunningHandle(result)) return;
    int32_t v[5];
    ReadInts(args, 5, v);
    ReplaceSteamHandle(result, Steam_Ugc_CreateQueryAllEx(v[0], v[1], v[2], v[3], v[4]));
}

// A query setter taking (handle, text) or (handle, number).
template <int32_t (*Operation)(uint64_t, const char*)> BUILTIN_ROUTINE(F_QueryText)
{
    if (NotRunning(result)) return;
    const uint64_t query = GetSteamHandle(args, 0);
    ReplaceReal(result, Operation(query, QXGetString(args, 1)));
}

// The layer function is a template argument, so each use in the table is a routine of its own with
// the ordinary built-in signature, and a new setter needs only a row. On/off settings come through
// here too, as int32.
template <int32_t (*Operation)(uint64_t, int32_t)> BUILTIN_ROUTINE(F_QueryNumber)
{
    if (NotRunning(result)) return;
    const uint64_t query = GetSteamHandle(args, 0);
    ReplaceReal(result, Operation(query, QXGetInt32(args, 1)));
}

// Ends the sequence begun by a create call. Filters and options have to be set on the handle
// before this, since Steam applies them when the query is sent.
BUILTIN_ROUTINE(F_SteamUGC_SendQuery)
{
    if (NotRunning(result)) return;
    ReplaceReal(result, Steam_Ugc_SendQuery(GetSteamHandle(args, 0)));
}

// The family's rows, in registration order.
const BuiltinFunctionRow kSteamRows[] = {
    {"steam_initialised", F_Steam_Initialised, 0},
    {"steam_activate_overlay", F_Steam_ActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_Steam_OverlayEnabled, 0},
    {"steam_is_overlay_activated", F_Steam_OverlayActive, 0},
    {"steam_activate_overlay_browser", F_Steam_ActivateOverlayBrowser, 1},
    {"steam_activate_overlay_user", F_Steam_ActivateOverlayUser, 2},
    {"steam_activate_overlay_store", F_Steam_ActivateOverlayStore, 1},
    {"steam_get_persona_name", F_Steam_GetPersonalName, 0},
    {"steam_get_user_persona_name", F_Steam_GetUserPersonaName, 1},
    {"steam_is_user_logged_on", F_Steam_IsLoggedOn, 0},
    {"steam_get_user_steam_id", F_Steam_GetSteamID, 0},
    {"steam_get_user_account_id", F_Steam_GetUserAccountId, 0},
    {"steam_get_app_id", F_Steam_GetAppId, 0},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1},
    {"steam_available_languages", F_SteamAvailableGameLanguages, 1},
    {"steam_is_cloud_enabled_for_app", F_Steam_IsCloudEnabledForApp, 0},
    {"steam_is_cloud_enabled_for_account", F_Steam_IsCloudEnabledForAccount, 0},
    {"steam_file_persisted", F_Steam_FilePersisted, 1},
    {"steam_get_quota_total", F_Steam_GetQuotaTotal, 0},
    {"steam_get_quota_free", F_Steam_GetQuotaFree, 0},
    {"steam_file_write", F_Steam_FileWrite, 3},
    {"steam_file_write_file", F_Steam_FileWriteFile, 2},
    {"steam_file_read", F_Steam_FileRead, 1},
    {"steam_file_delete", F_Steam_FileDelete, 1},
    {"steam_file_exists", F_Steam_FileExists, 1},
    {"steam_file_size", F_Steam_FileSize, 1},
    {"steam_file_share", F_Steam_FileShare, 1},
    {"steam_publish_workshop_file", F_Steam_PublishWorkshopFile, 4},
    {"steam_is_screenshot_requested", F_Steam_IsScreenshotRequested, 0},
    {"steam_send_screenshot", F_Steam_SendScreenshotToSteam, 3},
    {"steam_stats_ready", F_Steam_StatsReady, 0},
    {"steam_set_achievement", F_Steam_SetAchievement, 1},
    {"steam_get_achievement", F_Steam_GetAchievement, 1},
    {"steam_clear_achievement", F_Steam_ClearAchievement, 1},
    {"steam_set_stat_int", F_Steam_SetStatInt, 2},
    {"steam_set_stat_float", F_Steam_SetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_Steam_SetStatAvgRate, 3},
    {"steam_get_stat_int", F_Steam_GetStatInt, 1},
    {"steam_get_stat_float", F_Steam_GetStatFloat, 1},
    {"steam_get_stat_avg_rate", F_Steam_GetStatAvgRate, 1},
    {"steam_reset_all_stats", F_Steam_ResetAllStats, 0},
    {"steam_reset_all_stats_achievements", F_Steam_ResetAllStatsAchievements, 0},
    {"steam_create_leaderboard", F_Steam_CreateLeaderboard, 3},
    {"steam_upload_score", F_Steam_UploadScore, 2},
    {"steam_upload_score_ext", F_Steam_UploadScoreExt, 3},
    {"steam_upload_score_buffer", F_Steam_UploadScoreBuffer, 3},
    {"steam_upload_score_buffer_ext", F_Steam_UploadScoreBufferExt, 4},
    {"steam_download_scores", F_Steam_DownloadScores, 3},
    {"steam_download_scores_around_user", F_Steam_DownloadScoresUserRange, 3},
    {"steam_download_friends_scores", F_Steam_DownloadFriendsScores, 1},
    {"steam_ugc_download", F_Steam_UGCDownload, 2},
    {"steam_ugc_create_item", F_SteamUGC_CreateItem, 2},
    {"steam_ugc_start_item_update", F_SteamUGC_StartItemUpdate, 2},
    {"steam_ugc_set_item_title", F_SteamUGC_SetItemTitle, 2},
    {"steam_ugc_set_item_description", F_SteamUGC_SetItemDesc, 2},
    {"steam_ugc_set_item_visibility", F_SteamUGC_SetItemVis, 2},
    {"steam_ugc_set_item_tags", F_SteamUGC_SetItemTags, 2},
    {"steam_ugc_set_item_content", F_SteamUGC_SetItemContent, 2},
    {"steam_ugc_set_item_preview", F_SteamUGC_SetItemPreview, 2},
    {"steam_ugc_submit_item_update", F_SteamUGC_SubmitItemUpdate, 2},
    {"steam_ugc_get_item_update_progress", F_SteamUGC_GetItemUpdateProgress, 1},
    {"steam_ugc_subscribe_item", F_SteamUGC_SubscribeItem, 1},
    {"steam_ugc_unsubscribe_item", F_SteamUGC_UnsubscribeItem, 1},
    {"steam_ugc_num_subscribed_items", F_SteamUGC_GetNumSubscribedItems, 0},
    {"steam_ugc_get_subscribed_items", F_SteamUGC_GetSubscribedItems, 1},
    {"steam_ugc_get_item_install_info", F_SteamUGC_GetItemInstallInfo, 2},
    {"steam_ugc_get_item_update_info", F_SteamUGC_GetItemUpdateInfo, 2},
    {"steam_ugc_request_item_details", F_SteamUGC_RequestItemDetails, 2},
    {"steam_ugc_create_query_user", F_SteamUGC_CreateQueryUser, 4},
    {"steam_ugc_create_query_user_ex", F_SteamUGC_CreateQueryUserEx, 7},
    {"steam_ugc_create_query_all", F_SteamUGC_CreateQueryAll, 3},
    {"steam_ugc_create_query_all_ex", F_SteamUGC_CreateQueryAllEx, 5},
    {"steam_ugc_query_set_cloud_filename_filter", F_QueryText<Steam_Ugc_QuerySetCloudFileFilter>, 2},
    {"steam_ugc_query_set_match_any_tag", F_QueryNumber<Steam_Ugc_QuerySetMatchAnyTag>, 2},
    {"steam_ugc_query_set_search_text", F_QueryText<Steam_Ugc_QuerySetSearchText>, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", F_QueryNumber<Steam_Ugc_QuerySetRankedByTrendDays>, 2},
    {"steam_ugc_query_add_required_tag", F_QueryText<Steam_Ugc_QueryAddRequiredTag>, 2},
    {"steam_ugc_query_add_excluded_tag", F_QueryText<Steam_Ugc_QueryAddExcludedTag>, 2},
    {"steam_ugc_query_set_return_long_description", F_QueryNumber<Steam_Ugc_QuerySetReturnLongDesc>, 2},
    {"steam_ugc_query_set_return_total_only", F_QueryNumber<Steam_Ugc_QuerySetReturnTotalOnly>, 2},
    {"steam_ugc_query_set_allow_cached_response", F_QueryNumber<Steam_Ugc_QuerySetAllowCachedResponse>, 2},
    {"steam_ugc_send_query", F_SteamUGC_SendQuery, 1},
    {nullptr, nullptr, 0},
};
} // namespace

void InitSteamFunctions()
{
    // Its outcome is not looked at: the rows are added even when Steam did not start, so scripts
    // still find the names and get the "not initialised" answers.
    Steam_Init();
    // The walk ends at the row whose name is null, so that row must stay last; one placed after it
    // would not be registered.
    for (const BuiltinFunctionRow* row = kSteamRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}
