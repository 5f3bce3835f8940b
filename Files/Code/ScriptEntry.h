#pragma once
// Native code entering script code: a conversion's "toString" or "valueOf", a callback, an event
// or a script run for a built-in.
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/Hold.h"
#include "Files/Code/NativeStack.h"

// Runs `run`, which runs script code, for native code. What native frames hold so far is theirs
// while it runs: a change that would free or move it is refused (Files/Code/Hold.h). Errors a conversion
// suppressed for its own checks (g_fConversionSuppressesErrors) do not reach the script: it runs
// with errors raised as usual, and an error that leaves it comes back as a suppressed one
// (Code_Error_Occured set, nothing thrown), so the conversion goes on with its fallback.
// Each entry nests native frames on the thread's stack: past its headroom the entry raises
// "<what>: nesting too deep" (`what` names the script code) and runs nothing.
// A block the C++ library was refused inside (a std::bad_alloc the code did not catch) raises the
// heap's refusal error at the entry, as a refused engine block would.
template <typename Run> void Function_RunScript(const char* what, Run&& run)
{
    if (NativeStack_TooDeep(what)) return;
    HoldBoundary holding; // what native frames hold so far stays as it is while the script runs
    if (!g_fSuppressErrors || !g_fConversionSuppressesErrors)
    {
        Memory_RaiseLibraryRefusals(run);
        return;
    }
    struct Lift
    {
        Lift() { g_fSuppressErrors = g_fConversionSuppressesErrors = false; }
        ~Lift() { g_fSuppressErrors = g_fConversionSuppressesErrors = true; }
    } lift;
    try
    {
        Memory_RaiseLibraryRefusals(run);
    }
    catch (const QXKSCException&)
    {
        Code_Error_Occured = true;
    }
}
