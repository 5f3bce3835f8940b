#pragma once
// The routines of the platform-service rows that answer for services this platform does not
// have or keeps offline: virtual keys, achievements and the older leaderboard names, cloud saves,
// URLs, advertising, clickables and rating, the phone tiles and other platforms' services. Only
// the family's own sources include this header; Function_Quixal.cpp registers the rows.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

class ArgumentView;

// Reads arguments in order by kind letter ('i' 32-bit integer, 's' text) and drops them, so that
// a row whose back end does nothing here still raises the readers' errors as a working one does.
void Services_ReadArguments(const ArgumentView& view, const char* kinds);

// Virtual keys, URLs, advertising, clickables, rating and the session key (Function_Services.cpp).
BUILTIN_ROUTINE(F_IO_AddVirtualKey);
BUILTIN_ROUTINE(F_IO_DeleteVirtualKey);
BUILTIN_ROUTINE(F_IO_ShowVirtualKey);
BUILTIN_ROUTINE(F_IO_HideVirtualKey);
BUILTIN_ROUTINE(F_Quixal_OpenURL);
BUILTIN_ROUTINE(F_Quixal_OpenURL_ext);
BUILTIN_ROUTINE(F_Quixal_OpenURL_full);
BUILTIN_ROUTINE(F_Quixal_GetDomain);
BUILTIN_ROUTINE(F_Quixal_EnableAds);
BUILTIN_ROUTINE(F_Quixal_EnableAdsEx);
BUILTIN_ROUTINE(F_Quixal_DisableAds);
BUILTIN_ROUTINE(F_Quixal_MoveAdsEx);
BUILTIN_ROUTINE(F_Quixal_GetAdsWidth);
BUILTIN_ROUTINE(F_Quixal_GetAdsHeight);
BUILTIN_ROUTINE(F_Quixal_AdsEvent);
BUILTIN_ROUTINE(F_Quixal_AdsPreload);
BUILTIN_ROUTINE(F_QuixalAdsSetup);
BUILTIN_ROUTINE(F_Quixal_Ads_Interstitial_Available);
BUILTIN_ROUTINE(F_Quixal_Ads_Interstitial_Display);
BUILTIN_ROUTINE(F_Quixal_AdsEngagementAvailable);
BUILTIN_ROUTINE(F_QuixalAdsEngagementActive);
BUILTIN_ROUTINE(F_QuixalAdsEngagementLaunch);
BUILTIN_ROUTINE(F_QuixalAdsRewardCallback);
BUILTIN_ROUTINE(F_Quixal_LeaveRating);
BUILTIN_ROUTINE(F_Quixal_GetSessionKey);
BUILTIN_ROUTINE(F_BE_AddButton);
BUILTIN_ROUTINE(F_BE_AddButtonExt);
BUILTIN_ROUTINE(F_BE_ChangeImage);
BUILTIN_ROUTINE(F_BE_Change);
BUILTIN_ROUTINE(F_BE_DeleteButton);
BUILTIN_ROUTINE(F_BE_ExistsButton);
BUILTIN_ROUTINE(F_BE_SetStyle);

// Achievements, scores and the older leaderboard names (Function_Achievement.cpp).
BUILTIN_ROUTINE(F_Quixal_LoginAchievements);
BUILTIN_ROUTINE(F_Quixal_LogoutAchievements);
BUILTIN_ROUTINE(F_Quixal_AchievementsAvailable);
BUILTIN_ROUTINE(F_Quixal_Achievement_IsOnline);
BUILTIN_ROUTINE(F_Quixal_PostAchievement);
BUILTIN_ROUTINE(F_Quixal_IncrementAchievement);
BUILTIN_ROUTINE(F_Quixal_PostScore);
BUILTIN_ROUTINE(F_Quixal_AchievementEvent);
BUILTIN_ROUTINE(F_Quixal_AchievementReset);
BUILTIN_ROUTINE(F_Quixal_AchievementsShowAchievements);
BUILTIN_ROUTINE(F_Quixal_AchievementsShow);
BUILTIN_ROUTINE(F_Quixal_AchievementsShowLeaderboards);
BUILTIN_ROUTINE(F_Quixal_AchievementsLoadFriends);
BUILTIN_ROUTINE(F_Quixal_AchievementLoadLeaderboard);
BUILTIN_ROUTINE(F_Quixal_Achievement_GetPic);
BUILTIN_ROUTINE(F_Quixal_Achievement_GetInfo);
BUILTIN_ROUTINE(F_Quixal_AchievementLoadProgress);
BUILTIN_ROUTINE(F_Quixal_AchievementSendChallenge);
BUILTIN_ROUTINE(F_Quixal_AchievementGetChallenges);
BUILTIN_ROUTINE(F_Quixal_AchievementShowChallengeNotifications);
BUILTIN_ROUTINE(F_Quixal_OF_StartDashboard);
BUILTIN_ROUTINE(F_Quixal_OF_AddAchievement);
BUILTIN_ROUTINE(F_Quixal_OF_AddLeaderboard);
BUILTIN_ROUTINE(F_Quixal_OF_SendChallenge);
BUILTIN_ROUTINE(F_Quixal_OF_SendInvite);
BUILTIN_ROUTINE(F_Quixal_OF_SendSocial);
BUILTIN_ROUTINE(F_Quixal_OF_SetURL);
BUILTIN_ROUTINE(F_Quixal_OF_AcceptChallenge);
BUILTIN_ROUTINE(F_Quixal_OF_SendChallengeResult);

// Cloud saves (Function_Cloud.cpp).
BUILTIN_ROUTINE(F_Quixal_CloudFileSave);
BUILTIN_ROUTINE(F_Quixal_CloudStringSave);
BUILTIN_ROUTINE(F_Quixal_CloudSynchronise);

// Phone tiles and other platforms' services (Function_NotSupported.cpp).
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Common_Title);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Common_Count);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackTitle);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackContent);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackContentWide);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImage);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImageSmall);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImageWide);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackImage);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackImageWide);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_BackgroundColour);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_IconImage);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_SmallIconImage);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_WideContent);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Cycle_CycleImages);
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Cycle_SmallBackgroundImage);
BUILTIN_ROUTINE(F_Platform_Function_Not_Supported);
