#pragma once
// The routines of the miscellaneous family's rows. Only the family's own sources include this
// header; Function_Misc.cpp registers the rows.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

#define MISC_ROUTINE(name)                                                                                   \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Events and alarms (Function_Misc.cpp).
MISC_ROUTINE(F_EventInherited);
MISC_ROUTINE(F_EventPerform);
MISC_ROUTINE(F_EventUser);
MISC_ROUTINE(F_EventPerformObject);
MISC_ROUTINE(F_AlarmSet);
MISC_ROUTINE(F_AlarmGet);

// Native calls (Function_Misc_Native.cpp).
MISC_ROUTINE(F_ExternalDefine);
MISC_ROUTINE(F_ExternalCall);
MISC_ROUTINE(F_ExternalFree);
MISC_ROUTINE(F_ExternalDefine0);
MISC_ROUTINE(F_ExternalDefine1);
MISC_ROUTINE(F_ExternalDefine2);
MISC_ROUTINE(F_ExternalDefine3);
MISC_ROUTINE(F_ExternalDefine4);
MISC_ROUTINE(F_ExternalDefine5);
MISC_ROUTINE(F_ExternalDefine6);
MISC_ROUTINE(F_ExternalDefine7);
MISC_ROUTINE(F_ExternalDefine8);
MISC_ROUTINE(F_ExternalCallFixed); // external_call0 .. external_call8

// Debug, window, program and clipboard (Function_Misc_Debug.cpp).
MISC_ROUTINE(F_WindowHandle);
MISC_ROUTINE(F_WindowDevice);
MISC_ROUTINE(F_ShowDebugMessage);
MISC_ROUTINE(F_ShowDebugOverlay);
MISC_ROUTINE(F_DebugEvent);
MISC_ROUTINE(F_VMGetCallStack);
MISC_ROUTINE(F_DoNothing); // priority, title and clipboard rows
MISC_ROUTINE(F_GCCollect);
MISC_ROUTINE(F_GCEnable);
MISC_ROUTINE(F_GCIsEnabled);
MISC_ROUTINE(F_GCGetStats);

// Variables by name (Function_Misc_Variable.cpp).
MISC_ROUTINE(F_VariableGlobalExists);
MISC_ROUTINE(F_VariableGlobalGet);
MISC_ROUTINE(F_VariableGlobalSet);
MISC_ROUTINE(F_VariableInstanceExists);
MISC_ROUTINE(F_VariableInstanceGet);
MISC_ROUTINE(F_VariableInstanceSet);
MISC_ROUTINE(F_VariableInstanceNamesCount);
MISC_ROUTINE(F_VariableInstanceGetNames);

// Dates, game speed and extension options (Function_Misc_Date.cpp).
MISC_ROUTINE(F_DateCurrentDateTime);
MISC_ROUTINE(F_DateCreateDateTime);
MISC_ROUTINE(F_DateCreateDate);
MISC_ROUTINE(F_DateCreateTime);
MISC_ROUTINE(F_DateValidDateTime);
MISC_ROUTINE(F_DateValidDate);
MISC_ROUTINE(F_DateValidTime);
MISC_ROUTINE(F_DateIncYear);
MISC_ROUTINE(F_DateIncMonth);
MISC_ROUTINE(F_DateIncWeek);
MISC_ROUTINE(F_DateIncDay);
MISC_ROUTINE(F_DateIncHour);
MISC_ROUTINE(F_DateIncMinute);
MISC_ROUTINE(F_DateIncSecond);
MISC_ROUTINE(F_DateGetYear);
MISC_ROUTINE(F_DateGetMonth);
MISC_ROUTINE(F_DateGetDay);
MISC_ROUTINE(F_DateGetHour);
MISC_ROUTINE(F_DateGetMinute);
MISC_ROUTINE(F_DateGetSecond);
MISC_ROUTINE(F_DateGetWeekday);
MISC_ROUTINE(F_DateGetDayOfYear);
MISC_ROUTINE(F_DateGetWeek);
MISC_ROUTINE(F_DateGetHourOfYear);
MISC_ROUTINE(F_DateGetMinuteOfYear);
MISC_ROUTINE(F_DateGetSecondOfYear);
MISC_ROUTINE(F_DateDaysInMonth);
MISC_ROUTINE(F_DateDaysInYear);
MISC_ROUTINE(F_DateLeapYear);
MISC_ROUTINE(F_DateIsToday);
MISC_ROUTINE(F_DateYearSpan);
MISC_ROUTINE(F_DateMonthSpan);
MISC_ROUTINE(F_DateWeekSpan);
MISC_ROUTINE(F_DateDaySpan);
MISC_ROUTINE(F_DateHourSpan);
MISC_ROUTINE(F_DateMinuteSpan);
MISC_ROUTINE(F_DateSecondSpan);
MISC_ROUTINE(F_DateCompareDateTime);
MISC_ROUTINE(F_DateCompareDate);
MISC_ROUTINE(F_DateCompareTime);
MISC_ROUTINE(F_DateDateOf);
MISC_ROUTINE(F_DateTimeOf);
MISC_ROUTINE(F_DateDateTimeString);
MISC_ROUTINE(F_DateDateString);
MISC_ROUTINE(F_DateTimeString);
MISC_ROUTINE(F_DateSetTimezone);
MISC_ROUTINE(F_DateGetTimezone);
MISC_ROUTINE(F_GameSetSpeed);
MISC_ROUTINE(F_GameGetSpeed);
MISC_ROUTINE(F_ExtensionGetString);
