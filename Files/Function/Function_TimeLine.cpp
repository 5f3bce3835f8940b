// Timeline built-ins: existence, names, new and deleted timelines, and the moments that run a
// script. Rows that change a timeline ignore an index that names none.
#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Class.h"
#include "Files/TimeLine/TimeLine_Main.h"

using namespace Function_Resource;

BUILTIN_ROUTINE(F_TimeLineExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, TimeLine_Exists(a.Int32(0)));
}

// The index goes straight to TimeLine_Name; unlike deletion, there is no existence test here.
BUILTIN_ROUTINE(F_TimeLineGetName)
{
    ArgumentView a(argc, args);
    ReplaceText(result, TimeLine_Name(a.Int32(0)));
}

BUILTIN_ROUTINE(F_TimeLineAdd)
{
    ReplaceReal(&result, TimeLine_Add());
}

BUILTIN_ROUTINE(F_TimeLineDelete)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    // Tested before deleting, so an unknown index raises the error and the result is not set.
    if (!TimeLine_Exists(index)) return QXError("Trying to delete non-existing timeline.");
    ReplaceReal(&result, TimeLine_Delete(index));
}

BUILTIN_ROUTINE(F_TimeLineClear)
{
    ArgumentView a(argc, args);
    // A null means that the index names no timeline; nothing happens then, and the result is not
    // written.
    if (CTimeLine* timeline = TimeLine_Data(a.Int32(0))) timeline->Clear();
}

BUILTIN_ROUTINE(F_TimeLineMomentClear)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t step = a.Int32(1);
    if (CTimeLine* timeline = TimeLine_Data(index)) timeline->DeleteMoment(step);
}

BUILTIN_ROUTINE(F_TimeLineMomentAddScript)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t step = a.Int32(1);
    // A script number or id; one that names no script runs nothing when the moment comes.
    const int32_t script = a.Int32(2);
    CTimeLine* timeline = TimeLine_Data(index);
    if (!timeline) return;
    // A negative Find means no moment at this step yet. An existing one is changed instead, so
    // adding twice at step 10 leaves the second script there.
    if (timeline->Find(step) < 0)
        timeline->AddMomentScript(step, script);
    else
        timeline->MakeMomentScript(step, script);
}

BUILTIN_ROUTINE(F_TimeLineMomentAdd)
{
    dbg_csol->Output("timeline_moment_add :: deprecated function\n");
}

BUILTIN_ROUTINE(F_TimeLineSize)
{
    ArgumentView a(argc, args);
    const CTimeLine* timeline = TimeLine_Data(a.Int32(0));
    // -1 means no such timeline, while an existing empty one gives 0.
    ReplaceReal(&result, timeline ? timeline->GetCount() : -1);
}

BUILTIN_ROUTINE(F_TimeLineMaxMoment)
{
    ArgumentView a(argc, args);
    const CTimeLine* timeline = TimeLine_Data(a.Int32(0));
    if (!timeline)
    {
        ReplaceReal(&result, -1);
        return;
    }
    const int32_t count = timeline->GetCount();
    // Takes the last entry's step as the greatest: for steps 0, 10 and 25 the count is 3 and
    // GetStep(2) gives 25. An empty timeline gives 0, the same as one whose only moment is at step
    // 0.
    ReplaceReal(&result, count > 0 ? timeline->GetStep(count - 1) : 0);
}
