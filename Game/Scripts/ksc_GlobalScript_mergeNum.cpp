// mergeNum(a, b, t): a - (a - b) * t, the runtime's value operators in that order (t 0 gives a,
// 1 gives b; outside 0-1 it extrapolates).
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_mergeNum(CInstance* self, CInstance*, QXRValue& result, int argc, QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_mergeNum", self, result, g_Script_mergeNum.id);
    frame.line(1);
    const QXRValue a = Argument(argc, args, 0), b = Argument(argc, args, 1), t = Argument(argc, args, 2);
    frame.line(2);
    const QXRValue difference = a - b;
    frame.line(3);
    result = a - difference * t;
    return result;
}

QXRValue& ksc_GlobalScript_mergeNum(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_mergeNum", self, result);
    DefineScript(self, g_VAR_mergeNum, ksc_Script_mergeNum);
    return result;
}
