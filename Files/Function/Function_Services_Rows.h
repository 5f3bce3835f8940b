#pragma once
// The routines of the platform-service rows that answer for services this platform does not
// have or keeps offline: virtual keys, achievements and the older leaderboard names, cloud saves,
// URLs, advertising, clickables and rating, the phone tiles and other platforms' services. Only
// the family's own sources include this header; Function_Quixal.cpp registers the rows.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

class ArgumentView;

#define SERVICE_ROUTINE(name)                                                                                \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
// The definition's form, with self and other unnamed.
#define SERVICE_ROUTINE_DEFINITION(name)                                                                     \
    void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// Reads arguments in order by kind letter ('i' 32-bit integer, 's' text) and drops them, so that
// a row whose back end does nothing here still raises the readers' errors as a working one does.
void Services_ReadArguments(const ArgumentView& view, const char* kinds);

// Virtual keys, URLs, advertising, clickables, rating and the session key (Function_Services.cpp).
SERVICE_ROUTINE(F_IO_AddVirtualKey);
SERVICE_ROUTINE(F_IO_DeleteVirtualKey);
SERVICE_ROUTINE(F_IO_ShowVirtualKey);
SERVICE_ROUTINE(F_IO_HideVirtualKey);
SERVICE_ROUTINE(F_Quixal_OpenURL);
SERVICE_ROUTINE(F_Quixal_OpenURL_ext);
SERVICE_ROUTINE(F_Quixal_OpenURL_full);
SERVICE_ROUTINE(F_Quixal_GetDomain);
SERVICE_ROUTINE(F_Quixal_EnableAds);
SERVICE_ROUTINE(F_Quixal_EnableAdsEx);
SERVICE_ROUTINE(F_Quixal_DisableAds);
SERVICE_ROUTINE(F_Quixal_MoveAdsEx);
SERVICE_ROUTINE(F_Quixal_GetAdsWidth);
SERVICE_ROUTINE(F_Quixal_GetAdsHeight);
SERVICE_ROUTINE(F_Quixal_AdsEvent);
SERVICE_ROUTINE(F_Quixal_AdsPreload);
SERVICE_ROUTINE(F_QuixalAdsSetup);
SERVICE_ROUTINE(F_Quixal_Ads_Interstitial_Available);
SERVICE_ROUTINE(F_Quixal_Ads_Interstitial_Display);
SERVICE_ROUTINE(F_Quixal_AdsEngagementAvailable);
SERVICE_ROUTINE(F_QuixalAdsEngagementActive);
SERVICE_ROUTINE(F_QuixalAdsEngagementLaunch);
SERVICE_ROUTINE(F_QuixalAdsRewardCallback);
SERVICE_ROUTINE(F_Quixal_LeaveRating);
SERVICE_ROUTINE(F_Quixal_GetSessionKey);
SERVICE_ROUTINE(F_BE_AddButton);
SERVICE_ROUTINE(F_BE_AddButtonExt);
SERVICE_ROUTINE(F_BE_ChangeImage);
SERVICE_ROUTINE(F_BE_Change);
SERVICE_ROUTINE(F_BE_DeleteButton);
SERVICE_ROUTINE(F_BE_ExistsButton);
SERVICE_ROUTINE(F_BE_SetStyle);

// Achievements, scores and the older leaderboard names (Function_Achievement.cpp).
SERVICE_ROUTINE(F_Quixal_LoginAchievements);
SERVICE_ROUTINE(F_Quixal_LogoutAchievements);
SERVICE_ROUTINE(F_Quixal_AchievementsAvailable);
SERVICE_ROUTINE(F_Quixal_Achievement_IsOnline);
SERVICE_ROUTINE(F_Quixal_PostAchievement);
SERVICE_ROUTINE(F_Quixal_IncrementAchievement);
SERVICE_ROUTINE(F_Quixal_PostScore);
SERVICE_ROUTINE(F_Quixal_AchievementEvent);
SERVICE_ROUTINE(F_Quixal_AchievementReset);
SERVICE_ROUTINE(F_Quixal_AchievementsShowAchievements);
SERVICE_ROUTINE(F_Quixal_AchievementsShow);
SERVICE_ROUTINE(F_Quixal_AchievementsShowLeaderboards);
SERVICE_ROUTINE(F_Quixal_AchievementsLoadFriends);
SERVICE_ROUTINE(F_Quixal_AchievementLoadLeaderboard);
SERVICE_ROUTINE(F_Quixal_Achievement_GetPic);
SERVICE_ROUTINE(F_Quixal_Achievement_GetInfo);
SERVICE_ROUTINE(F_Quixal_AchievementLoadProgress);
SERVICE_ROUTINE(F_Quixal_AchievementSendChallenge);
SERVICE_ROUTINE(F_Quixal_AchievementGetChallenges);
SERVICE_ROUTINE(F_Quixal_AchievementShowChallengeNotifications);
SERVICE_ROUTINE(F_Quixal_OF_StartDashboard);
SERVICE_ROUTINE(F_Quixal_OF_AddAchievement);
SERVICE_ROUTINE(F_Quixal_OF_AddLeaderboard);
SERVICE_ROUTINE(F_Quixal_OF_SendChallenge);
SERVICE_ROUTINE(F_Quixal_OF_SendInvite);
SERVICE_ROUTINE(F_Quixal_OF_SendSocial);
SERVICE_ROUTINE(F_Quixal_OF_SetURL);
SERVICE_ROUTINE(F_Quixal_OF_AcceptChallenge);
SERVICE_ROUTINE(F_Quixal_OF_SendChallengeResult);

// Cloud saves (Function_Cloud.cpp).
SERVICE_ROUTINE(F_Quixal_CloudFileSave);
SERVICE_ROUTINE(F_Quixal_CloudStringSave);
SERVICE_ROUTINE(F_Quixal_CloudSynchronise);

// Phone tiles and other platforms' services (Function_NotSupported.cpp).
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Common_Title);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Common_Count);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackTitle);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackContent);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackContentWide);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImage);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImageSmall);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImageWide);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackImage);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackImageWide);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_BackgroundColour);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_IconImage);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_SmallIconImage);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_WideContent);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Cycle_CycleImages);
SERVICE_ROUTINE(F_Quixal_WinPhone_SetTile_Cycle_SmallBackgroundImage);
SERVICE_ROUTINE(F_Platform_Function_Not_Supported);
