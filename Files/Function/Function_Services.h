#pragma once
// The platform's service back ends as one table of functions: the online game service's
// achievement and score posting, cloud storage and opening a URL with the desktop's handler. On
// this platform there is no online game service and no cloud storage, so the defaults answer as
// an offline desktop does; the shell installs the URL opener, tests replace any of them. Main
// thread, but for postings a back end reports from its own thread (Threaded_UpdateComsState).
#include <cstdint>

#include "Files/IO/HttpRequests.h"

struct PlatformServiceHooks
{
    // The player's id (null: no player, so no achievement cache file).
    const char* (*playerID)();
    // Whether an online game service takes postings.
    bool (*onlineAchievementsAvailable)();
    // Posts a score (kind 1) or achievement progress (kinds 2 and 3); the outcome is reported
    // later through Threaded_UpdateComsState.
    int32_t (*postHiScore)(int32_t kind, const char* name, int32_t value);
    int32_t (*postAchievement)(int32_t kind, const char* name, float value);
    // Hands a text with its description to cloud storage, or asks it to synchronise; a back end
    // that works makes a request record completed by `done`. The texts live only for the call.
    void (*cloudStringSave)(const char* text, const char* description, HttpCompletionCallback done);
    void (*cloudSynchronise)(HttpCompletionCallback done);
    // Opens a URL with the default handler; false when it could not be handed over.
    bool (*openURL)(const char* url);

    // Player "player", no online service (postings answer 0), no cloud storage, no URL opener.
    static PlatformServiceHooks Default();
};
extern PlatformServiceHooks g_PlatformServiceHooks;

// Opens `url` through the installed opener; always 0.
double OpenURL(const char* url);

// The completion of a cloud request: the record's buffer holds the description in its first
// m_received bytes (the download offset) and the result or error text in the rest of its
// m_capacity bytes (the buffer size); the status is m_httpStatus (negative: failed). Makes the
// cloud event's map ("id", "errorString", "resultString", "status", "description"), stores its
// id through `map` and returns the cloud event's subtype, 67.
int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map);
