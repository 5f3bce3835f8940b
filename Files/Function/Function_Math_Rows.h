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
// Results (the old content released).
void ResultReal(RValue& result, double value);
void ResultBool(RValue& result, bool value);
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
// Raises it when a text of `length` bytes would pass ResultLimit(). Called before anything is
// allocated.
inline void CheckResultLength(uint64_t length)
{
    if (length > ResultLimit()) RaiseResultTooLong();
}
// The value an array row works on: `value` itself, or the value a ptr value (an array reference,
// as the interpreter passes array variables) points to.
RValue* FollowReference(const RValue& value);
} // namespace Function_Math

#define MATH_ROUTINE(name)                                                                                   \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The type tests that compare the whole kind word with `kind`: a number carrying a container mark
// is a handle, not a real.
template <uint32_t kind> MATH_ROUTINE(F_IsKind)
{
    Function_Math::ResultReal(result, ArgumentView(argc, args)[0].kind == kind ? 1.0 : 0.0);
}

// Type tests, conversions and methods (Function_Math_Types.cpp).
MATH_ROUTINE(F_IsNumeric);
MATH_ROUTINE(F_IsMatrix);
MATH_ROUTINE(F_IsStruct);
MATH_ROUTINE(F_QXAsm);
MATH_ROUTINE(F_MethodGetIndex);
MATH_ROUTINE(F_MethodGetSelf);
MATH_ROUTINE(F_IsMethod);
MATH_ROUTINE(F_IsNaN);
MATH_ROUTINE(F_IsInfinity);
MATH_ROUTINE(F_Typeof);
MATH_ROUTINE(F_Instanceof);
MATH_ROUTINE(F_Real);
MATH_ROUTINE(F_Bool);
MATH_ROUTINE(F_String);
MATH_ROUTINE(F_Int64);
MATH_ROUTINE(F_Ptr);

// Random numbers (Function_Math_Random.cpp).
MATH_ROUTINE(F_Random);
MATH_ROUTINE(F_RandomRange);
MATH_ROUTINE(F_IRandom);
MATH_ROUTINE(F_IRandomRange);
MATH_ROUTINE(F_RandomUseOldVersion);
MATH_ROUTINE(F_RandomSetSeed);
MATH_ROUTINE(F_RandomGetSeed);
MATH_ROUTINE(F_Randomize);
MATH_ROUTINE(F_Choose);

// Numbers, trigonometry, aggregates and the epsilon (Function_Math_Numbers.cpp).
MATH_ROUTINE(F_Abs);
MATH_ROUTINE(F_Round);
MATH_ROUTINE(F_Floor);
MATH_ROUTINE(F_Ceil);
MATH_ROUTINE(F_Sign);
MATH_ROUTINE(F_Frac);
MATH_ROUTINE(F_Sqrt);
MATH_ROUTINE(F_Sqr);
MATH_ROUTINE(F_Exp);
MATH_ROUTINE(F_Ln);
MATH_ROUTINE(F_Log2);
MATH_ROUTINE(F_Log10);
MATH_ROUTINE(F_Sin);
MATH_ROUTINE(F_Cos);
MATH_ROUTINE(F_Tan);
MATH_ROUTINE(F_ArcSin);
MATH_ROUTINE(F_ArcCos);
MATH_ROUTINE(F_ArcTan);
MATH_ROUTINE(F_ArcTan2);
MATH_ROUTINE(F_DSin);
MATH_ROUTINE(F_DCos);
MATH_ROUTINE(F_DTan);
MATH_ROUTINE(F_DArcSin);
MATH_ROUTINE(F_DArcCos);
MATH_ROUTINE(F_DArcTan);
MATH_ROUTINE(F_DArcTan2);
MATH_ROUTINE(F_DegToRad);
MATH_ROUTINE(F_RadToDeg);
MATH_ROUTINE(F_Power);
MATH_ROUTINE(F_LogN);
MATH_ROUTINE(F_Min);
MATH_ROUTINE(F_Max);
MATH_ROUTINE(F_Mean);
MATH_ROUTINE(F_Median);
MATH_ROUTINE(F_Clamp);
MATH_ROUTINE(F_Lerp);
MATH_ROUTINE(F_MathSetEpsilon);
MATH_ROUTINE(F_MathGetEpsilon);

// Screen geometry (Function_Math_Geometry.cpp).
MATH_ROUTINE(F_PointDistance);
MATH_ROUTINE(F_PointDirection);
MATH_ROUTINE(F_LengthdirX);
MATH_ROUTINE(F_LengthdirY);
MATH_ROUTINE(F_PointDistance3D);
MATH_ROUTINE(F_DotProduct);
MATH_ROUTINE(F_DotProductNormalised);
MATH_ROUTINE(F_DotProduct3D);
MATH_ROUTINE(F_DotProduct3DNormalised);
MATH_ROUTINE(F_AngleDifference);

// Arrays (Function_Math_Array.cpp).
MATH_ROUTINE(F_ArrayLength);
MATH_ROUTINE(F_ArrayLength2D);
MATH_ROUTINE(F_ArrayHeight2D);
MATH_ROUTINE(F_ArrayGet);
MATH_ROUTINE(F_ArraySet);
MATH_ROUTINE(F_ArraySetPre);
MATH_ROUTINE(F_ArraySetPost);
MATH_ROUTINE(F_ArrayGet2D);
MATH_ROUTINE(F_ArraySet2D);
MATH_ROUTINE(F_ArraySet2DPre);
MATH_ROUTINE(F_ArraySet2DPost);
MATH_ROUTINE(F_ArrayEquals);
MATH_ROUTINE(F_ArrayCreate);
MATH_ROUTINE(F_ArrayCopy);
MATH_ROUTINE(F_ArrayResize);
MATH_ROUTINE(F_ArraySetOwner);

// Strings (Function_Math_String.cpp).
MATH_ROUTINE(F_StringFormat);
MATH_ROUTINE(F_Chr);
MATH_ROUTINE(F_AnsiChar);
MATH_ROUTINE(F_Ord);
MATH_ROUTINE(F_StringLength);
MATH_ROUTINE(F_StringPos);
MATH_ROUTINE(F_StringPosExt);
MATH_ROUTINE(F_StringLastPos);
MATH_ROUTINE(F_StringLastPosExt);
MATH_ROUTINE(F_StringCopy);
MATH_ROUTINE(F_StringCharAt);
MATH_ROUTINE(F_StringOrdAt);
MATH_ROUTINE(F_StringByteLength);
MATH_ROUTINE(F_StringByteAt);
MATH_ROUTINE(F_StringSetByteAt);
MATH_ROUTINE(F_StringDelete);
MATH_ROUTINE(F_StringInsert);
MATH_ROUTINE(F_StringLower);
MATH_ROUTINE(F_StringUpper);
MATH_ROUTINE(F_StringRepeat);
MATH_ROUTINE(F_StringLetters);
MATH_ROUTINE(F_StringDigits);
MATH_ROUTINE(F_StringLettersDigits);
MATH_ROUTINE(F_StringReplace);
MATH_ROUTINE(F_StringReplaceAll);
MATH_ROUTINE(F_StringCount);
MATH_ROUTINE(F_StringHashToNewline);
