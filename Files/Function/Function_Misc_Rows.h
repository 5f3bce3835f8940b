/*
 * Declares the script-callable routines, grouped by the source that defines them. BUILTIN_ROUTINE
 * supplies the shared signature, and the bodies use its result, self, other, argc and args by
 * those names. A routine answers through result instead of returning a value.
 */
#pragma once
// The routines of the miscellaneous family's rows. Only the family's own sources include this
// header; Function_Misc.cpp registers the rows.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

// A forward declaration is enough for pointers and spares this header the instance headers.
class CInstance;

// Events and alarms (Function_Misc.cpp).
BUILTIN_ROUTINE(F_EventInherited);
BUILTIN_ROUTINE(F_EventPerform);
BUILTIN_ROUTINE(F_EventUser);
BUILTIN_ROUTINE(F_EventPerformObject);
BUILTIN_ROUTINE(F_AlarmSet);
BUILTIN_ROUTINE(F_AlarmGet);

// Native calls (Function_Misc_Native.cpp).
BUILTIN_ROUTINE(F_ExternalDefine);
// A missing or negative id gives -1 without reaching the loader.
BUILTIN_ROUTINE(F_ExternalCall);
// Does nothing when the library name resolves to an empty path.
BUILTIN_ROUTINE(F_ExternalFree);
// Forms 0 to 4 take the argument kinds from argument 2 on, then the result kind: for two
// arguments, kinds at 2 and 3 and the result at 4.
BUILTIN_ROUTINE(F_ExternalDefine0);
BUILTIN_ROUTINE(F_ExternalDefine1);
BUILTIN_ROUTINE(F_ExternalDefine2);
BUILTIN_ROUTINE(F_ExternalDefine3);
BUILTIN_ROUTINE(F_ExternalDefine4);
// From five arguments on no kinds are passed: all are doubles, and the result kind sits at
// argument 2.
BUILTIN_ROUTINE(F_ExternalDefine5);
BUILTIN_ROUTINE(F_ExternalDefine6);
BUILTIN_ROUTINE(F_ExternalDefine7);
BUILTIN_ROUTINE(F_ExternalDefine8);
// Hands a negative id on to DLL_Call, unlike F_ExternalCall.
BUILTIN_ROUTINE(F_ExternalCallFixed); // external_call0 .. external_call8

// Debug, window, program and clipboard (Function_Misc_Debug.cpp).
BUILTIN_ROUTINE(F_WindowHandle);
BUILTIN_ROUTINE(F_WindowDevice);
BUILTIN_ROUTINE(F_ShowDebugMessage);
BUILTIN_ROUTINE(F_ShowDebugOverlay);
BUILTIN_ROUTINE(F_DebugEvent);
BUILTIN_ROUTINE(F_VMGetCallStack);
BUILTIN_ROUTINE(F_DoNothing); // priority, title and clipboard rows
BUILTIN_ROUTINE(F_GCCollect);
BUILTIN_ROUTINE(F_GCEnable);
BUILTIN_ROUTINE(F_GCIsEnabled);
BUILTIN_ROUTINE(F_GCGetStats);

// Variables by name (Function_Misc_Variable.cpp).
BUILTIN_ROUTINE(F_VariableGlobalExists);
// A built-in instance variable's name is not looked up on the global object; result is just freed.
BUILTIN_ROUTINE(F_VariableGlobalGet);
// Creates an id for a new name, but ignores names of built-in instance variables.
BUILTIN_ROUTINE(F_VariableGlobalSet);
BUILTIN_ROUTINE(F_VariableInstanceExists);
// Gives undefined when the target or the name is not found.
BUILTIN_ROUTINE(F_VariableInstanceGet);
// Checks the target before making an id, so a bad target adds no new name.
BUILTIN_ROUTINE(F_VariableInstanceSet);
// Gives -1 when the target names nothing, and 0 for an object without a property table.
BUILTIN_ROUTINE(F_VariableInstanceNamesCount);
// Gives an empty array in both of those cases.
BUILTIN_ROUTINE(F_VariableInstanceGetNames);

// Dates, game speed and extension options (Function_Misc_Date.cpp).
BUILTIN_ROUTINE(F_DateCurrentDateTime);
BUILTIN_ROUTINE(F_DateCreateDateTime);
BUILTIN_ROUTINE(F_DateCreateDate);
BUILTIN_ROUTINE(F_DateCreateTime);
BUILTIN_ROUTINE(F_DateValidDateTime);
BUILTIN_ROUTINE(F_DateValidDate);
BUILTIN_ROUTINE(F_DateValidTime);
BUILTIN_ROUTINE(F_DateIncYear);
BUILTIN_ROUTINE(F_DateIncMonth);
BUILTIN_ROUTINE(F_DateIncWeek);
BUILTIN_ROUTINE(F_DateIncDay);
BUILTIN_ROUTINE(F_DateIncHour);
BUILTIN_ROUTINE(F_DateIncMinute);
BUILTIN_ROUTINE(F_DateIncSecond);
BUILTIN_ROUTINE(F_DateGetYear);
BUILTIN_ROUTINE(F_DateGetMonth);
BUILTIN_ROUTINE(F_DateGetDay);
BUILTIN_ROUTINE(F_DateGetHour);
BUILTIN_ROUTINE(F_DateGetMinute);
BUILTIN_ROUTINE(F_DateGetSecond);
BUILTIN_ROUTINE(F_DateGetWeekday);
BUILTIN_ROUTINE(F_DateGetDayOfYear);
BUILTIN_ROUTINE(F_DateGetWeek);
BUILTIN_ROUTINE(F_DateGetHourOfYear);
BUILTIN_ROUTINE(F_DateGetMinuteOfYear);
BUILTIN_ROUTINE(F_DateGetSecondOfYear);
BUILTIN_ROUTINE(F_DateDaysInMonth);
BUILTIN_ROUTINE(F_DateDaysInYear);
BUILTIN_ROUTINE(F_DateLeapYear);
BUILTIN_ROUTINE(F_DateIsToday);
BUILTIN_ROUTINE(F_DateYearSpan);
BUILTIN_ROUTINE(F_DateMonthSpan);
BUILTIN_ROUTINE(F_DateWeekSpan);
BUILTIN_ROUTINE(F_DateDaySpan);
BUILTIN_ROUTINE(F_DateHourSpan);
BUILTIN_ROUTINE(F_DateMinuteSpan);
BUILTIN_ROUTINE(F_DateSecondSpan);
BUILTIN_ROUTINE(F_DateCompareDateTime);
BUILTIN_ROUTINE(F_DateCompareDate);
BUILTIN_ROUTINE(F_DateCompareTime);
BUILTIN_ROUTINE(F_DateDateOf);
BUILTIN_ROUTINE(F_DateTimeOf);
BUILTIN_ROUTINE(F_DateDateTimeString);
BUILTIN_ROUTINE(F_DateDateString);
BUILTIN_ROUTINE(F_DateTimeString);
BUILTIN_ROUTINE(F_DateSetTimezone);
BUILTIN_ROUTINE(F_DateGetTimezone);
BUILTIN_ROUTINE(F_GameSetSpeed);
BUILTIN_ROUTINE(F_GameGetSpeed);
BUILTIN_ROUTINE(F_ExtensionGetString);
