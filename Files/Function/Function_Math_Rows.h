#pragma once
// The routines of the maths family's rows and the helpers its sources share. Only the family's own
// sources include this header; Function_Math.cpp registers the rows.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

namespace Function_Math
{
// A copy of `value` by the copy rule; `value` may be the result itself or live inside it.
void ResultCopy(RValue& result, const RValue& value);
// A new string value holding a copy of `text` (null gives "").
void ResultText(RValue& result, const char* text);
// A new string value holding `length` bytes at `text` (which need not be terminated there).
void ResultBytes(RValue& result, const char* text, uint64_t length);
// A new string value that takes over the engine-heap text `text` of `length` bytes (terminated
// there); the caller no longer frees it.
void ResultHeapText(RValue& result, char* text, uint64_t length);
// The most bytes a row's text result may hold: g_MaxDecompressedSize (256 MiB unless set), and
// never more than a string's 32-bit length.
uint64_t ResultLimit();
// Raises "<row>: result too long" (the row named by g_pFunction).
void RaiseResultTooLong();
// True when a text of `length` bytes stays within ResultLimit(); otherwise raises "result too
// long" and answers false (errors suppressed), and the row returns with its result as it is.
// Called before anything is allocated.
[[nodiscard]] inline bool ResultLengthFits(uint64_t length)
{
    if (length <= ResultLimit()) return true;
    RaiseResultTooLong();
    return false;
}
} // namespace Function_Math

// The type tests that compare the whole kind word with `kind`: a number carrying a container mark
// is a handle, not a real.
template <uint32_t kind> BUILTIN_ROUTINE(F_IsKind)
{
    ReplaceReal(result, ArgumentView(argc, args)[0].kind == kind ? 1.0 : 0.0);
}

// Type tests, conversions and methods (Function_Math_Types.cpp).
BUILTIN_ROUTINE(F_IsNumeric);
BUILTIN_ROUTINE(F_IsMatrix);
BUILTIN_ROUTINE(F_IsStruct);
BUILTIN_ROUTINE(F_QXAsm);
BUILTIN_ROUTINE(F_MethodGetIndex);
BUILTIN_ROUTINE(F_MethodGetSelf);
BUILTIN_ROUTINE(F_IsMethod);
BUILTIN_ROUTINE(F_IsNaN);
BUILTIN_ROUTINE(F_IsInfinity);
BUILTIN_ROUTINE(F_Typeof);
BUILTIN_ROUTINE(F_Instanceof);
BUILTIN_ROUTINE(F_Real);
BUILTIN_ROUTINE(F_Bool);
BUILTIN_ROUTINE(F_String);
BUILTIN_ROUTINE(F_Int64);
BUILTIN_ROUTINE(F_Ptr);

// Random numbers (Function_Math_Random.cpp).
BUILTIN_ROUTINE(F_Random);
BUILTIN_ROUTINE(F_RandomRange);
BUILTIN_ROUTINE(F_IRandom);
BUILTIN_ROUTINE(F_IRandomRange);
BUILTIN_ROUTINE(F_RandomUseOldVersion);
BUILTIN_ROUTINE(F_RandomSetSeed);
BUILTIN_ROUTINE(F_RandomGetSeed);
BUILTIN_ROUTINE(F_Randomize);
BUILTIN_ROUTINE(F_Choose);

// Numbers, trigonometry, aggregates and the epsilon (Function_Math_Numbers.cpp).
BUILTIN_ROUTINE(F_Abs);
BUILTIN_ROUTINE(F_Round);
BUILTIN_ROUTINE(F_Floor);
BUILTIN_ROUTINE(F_Ceil);
BUILTIN_ROUTINE(F_Sign);
BUILTIN_ROUTINE(F_Frac);
BUILTIN_ROUTINE(F_Sqrt);
BUILTIN_ROUTINE(F_Sqr);
BUILTIN_ROUTINE(F_Exp);
BUILTIN_ROUTINE(F_Ln);
BUILTIN_ROUTINE(F_Log2);
BUILTIN_ROUTINE(F_Log10);
BUILTIN_ROUTINE(F_Sin);
BUILTIN_ROUTINE(F_Cos);
BUILTIN_ROUTINE(F_Tan);
BUILTIN_ROUTINE(F_ArcSin);
BUILTIN_ROUTINE(F_ArcCos);
BUILTIN_ROUTINE(F_ArcTan);
BUILTIN_ROUTINE(F_ArcTan2);
BUILTIN_ROUTINE(F_DSin);
BUILTIN_ROUTINE(F_DCos);
BUILTIN_ROUTINE(F_DTan);
BUILTIN_ROUTINE(F_DArcSin);
BUILTIN_ROUTINE(F_DArcCos);
BUILTIN_ROUTINE(F_DArcTan);
BUILTIN_ROUTINE(F_DArcTan2);
BUILTIN_ROUTINE(F_DegToRad);
BUILTIN_ROUTINE(F_RadToDeg);
BUILTIN_ROUTINE(F_Power);
BUILTIN_ROUTINE(F_LogN);
BUILTIN_ROUTINE(F_Min);
BUILTIN_ROUTINE(F_Max);
BUILTIN_ROUTINE(F_Mean);
BUILTIN_ROUTINE(F_Median);
BUILTIN_ROUTINE(F_Clamp);
BUILTIN_ROUTINE(F_Lerp);
BUILTIN_ROUTINE(F_MathSetEpsilon);
BUILTIN_ROUTINE(F_MathGetEpsilon);

// Screen geometry (Function_Math_Geometry.cpp).
BUILTIN_ROUTINE(F_PointDistance);
BUILTIN_ROUTINE(F_PointDirection);
BUILTIN_ROUTINE(F_LengthdirX);
BUILTIN_ROUTINE(F_LengthdirY);
BUILTIN_ROUTINE(F_PointDistance3D);
BUILTIN_ROUTINE(F_DotProduct);
BUILTIN_ROUTINE(F_DotProductNormalised);
BUILTIN_ROUTINE(F_DotProduct3D);
BUILTIN_ROUTINE(F_DotProduct3DNormalised);
BUILTIN_ROUTINE(F_AngleDifference);

// Arrays (Function_Math_Array.cpp).
BUILTIN_ROUTINE(F_ArrayLength);
BUILTIN_ROUTINE(F_ArrayLength2D);
BUILTIN_ROUTINE(F_ArrayHeight2D);
BUILTIN_ROUTINE(F_ArrayGet);
BUILTIN_ROUTINE(F_ArraySet);
BUILTIN_ROUTINE(F_ArraySetPre);
BUILTIN_ROUTINE(F_ArraySetPost);
BUILTIN_ROUTINE(F_ArrayGet2D);
BUILTIN_ROUTINE(F_ArraySet2D);
BUILTIN_ROUTINE(F_ArraySet2DPre);
BUILTIN_ROUTINE(F_ArraySet2DPost);
BUILTIN_ROUTINE(F_ArrayEquals);
BUILTIN_ROUTINE(F_ArrayCreate);
BUILTIN_ROUTINE(F_ArrayCopy);
BUILTIN_ROUTINE(F_ArrayResize);
BUILTIN_ROUTINE(F_ArraySetOwner);

// Strings (Function_Math_String.cpp).
BUILTIN_ROUTINE(F_StringFormat);
BUILTIN_ROUTINE(F_Chr);
BUILTIN_ROUTINE(F_AnsiChar);
BUILTIN_ROUTINE(F_Ord);
BUILTIN_ROUTINE(F_StringLength);
BUILTIN_ROUTINE(F_StringPos);
BUILTIN_ROUTINE(F_StringPosExt);
BUILTIN_ROUTINE(F_StringLastPos);
BUILTIN_ROUTINE(F_StringLastPosExt);
BUILTIN_ROUTINE(F_StringCopy);
BUILTIN_ROUTINE(F_StringCharAt);
BUILTIN_ROUTINE(F_StringOrdAt);
BUILTIN_ROUTINE(F_StringByteLength);
BUILTIN_ROUTINE(F_StringByteAt);
BUILTIN_ROUTINE(F_StringSetByteAt);
BUILTIN_ROUTINE(F_StringDelete);
BUILTIN_ROUTINE(F_StringInsert);
BUILTIN_ROUTINE(F_StringLower);
BUILTIN_ROUTINE(F_StringUpper);
BUILTIN_ROUTINE(F_StringRepeat);
BUILTIN_ROUTINE(F_StringLetters);
BUILTIN_ROUTINE(F_StringDigits);
BUILTIN_ROUTINE(F_StringLettersDigits);
BUILTIN_ROUTINE(F_StringReplace);
BUILTIN_ROUTINE(F_StringReplaceAll);
BUILTIN_ROUTINE(F_StringCount);
BUILTIN_ROUTINE(F_StringHashToNewline);
