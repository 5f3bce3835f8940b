// Native calls: the script face over the native-library loader (argument checks, the fixed-arity
// legacy forms and the result hand-over).
#include <cstdint>
#include <string>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Misc_Rows.h"
#include "Files/Support/DLL.h"

namespace
{
// The argument value meaning "text" for a kind or result kind.
constexpr int32_t kKindText = 1;

// The loader's kind of a kind argument: 1 text, anything else a double.
int32_t KindOf(const ArgumentView& arg, int index)
{
    return arg.Int32(index) == kKindText ? 1 : 0;
}

// Defines a legacy form: `argc` argument kinds from argument 2 on (or doubles only), the result
// kind after them; raises when the loader refuses.
void DefineFixed(RValue& result, int argc, RValue* args, int32_t count, bool kindsGiven)
{
    const ArgumentView arg(argc, args);
    const char* library = arg.String(0);
    const char* name = arg.String(1);
    int32_t kinds[DLL_MAX_ARGUMENTS] = {};
    if (kindsGiven)
        for (int32_t i = 0; i < count; ++i)
            kinds[i] = KindOf(arg, 2 + i);
    const bool textResult = arg.Int32(kindsGiven ? 2 + count : 2) == kKindText;
    const int32_t id = DLL_Define(library, name, 0, count, kinds, textResult);
    ReplaceReal(&result, id);
    if (id == -1) QXError("Error defining an external function.");
}
} // namespace

BUILTIN_ROUTINE(F_ExternalDefine)
{
    ReplaceReal(&result, -1);
    const ArgumentView arg(argc, args);
    // The count is checked before any argument past it is read.
    if (arg.Count() < 5)
    {
        QXError("Wrong number of arguments to external_define()");
        return;
    }
    const int64_t n = arg.Int32(4);
    if (arg.Count() != 5 + n)
    {
        QXError("Wrong number of arguments to external_define()");
        return;
    }
    if (n > DLL_MAX_ARGUMENTS)
    {
        QXError("DLL functions can have at most 16 arguments");
        return;
    }
    int32_t kinds[DLL_MAX_ARGUMENTS] = {};
    for (int32_t i = 0; i < int32_t(n); ++i)
    {
        kinds[i] = KindOf(arg, 5 + i);
        if (n > DLL_MAX_MIXED_ARGUMENTS && arg.Int32(5 + i) != 0)
        {
            QXError("DLL functions with more than 4 arguments cannot have string arguments");
            return;
        }
    }
    const char* library = arg.String(0);
    const char* name = arg.String(1);
    const int32_t convention = arg.Int32(2);
    const bool textResult = arg.Int32(3) == kKindText;
    const int32_t id = DLL_Define(library, name, convention, int32_t(n), kinds, textResult);
    ReplaceReal(&result, id);
    if (id == -1) QXError("Error defining an external function.");
}

BUILTIN_ROUTINE(F_ExternalCall)
{
    const ArgumentView arg(argc, args);
    // No id at all reads as -1: nothing to call.
    const int32_t id = arg.Has(0) ? arg.Int32(0) : -1;
    if (id < 0)
    {
        ReplaceReal(&result, -1);
        return;
    }
    DLL_Call(id, arg.Count() - 1, args + 1, &result);
}

BUILTIN_ROUTINE(F_ExternalCallFixed)
{
    const ArgumentView arg(argc, args);
    const int32_t id = arg.Int32(0);
    DLL_Call(id, arg.Count() > 0 ? arg.Count() - 1 : 0, args ? args + 1 : nullptr, &result);
}

BUILTIN_ROUTINE(F_ExternalFree)
{
    const ArgumentView arg(argc, args);
    // Records store the full path a library was opened under, so the name is resolved as a
    // definition resolves it.
    const std::string path = DLL_ResolveLibrary(arg.String(0));
    if (!path.empty()) DLL_Free(path.c_str());
}

#define EXTERNAL_DEFINE(routine, count, kindsGiven)                                                          \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        DefineFixed(result, argc, args, count, kindsGiven);                                                  \
    }
EXTERNAL_DEFINE(F_ExternalDefine0, 0, true)
EXTERNAL_DEFINE(F_ExternalDefine1, 1, true)
EXTERNAL_DEFINE(F_ExternalDefine2, 2, true)
EXTERNAL_DEFINE(F_ExternalDefine3, 3, true)
EXTERNAL_DEFINE(F_ExternalDefine4, 4, true)
EXTERNAL_DEFINE(F_ExternalDefine5, 5, false)
EXTERNAL_DEFINE(F_ExternalDefine6, 6, false)
EXTERNAL_DEFINE(F_ExternalDefine7, 7, false)
EXTERNAL_DEFINE(F_ExternalDefine8, 8, false)
#undef EXTERNAL_DEFINE
