// The end-step event of oGrownTree: a felled tree tips by one degree a step; at 90 it scatters
// logs, twigs, acorns, sap, feathers and leaves beside it and destroys itself (its destroy event
// removes its shadow at once).
#include <array>

#include "Game/Support/Scenery.h"

namespace
{
// One drop batch: count = random_range(0, high); unless a guard asks count > guard and fails, a
// repeat over count - lessen makes one item a pass at (x + random_range(-4, 4), y + dy).
struct DropBatch
{
    const VariableRef* count;
    double high;
    bool guarded;
    double guard;
    double lessen;
    int32_t object;
    double dy;
};

void Drop(CInstance* self, CInstance* other, const DropBatch& batch)
{
    SetVar(self, *batch.count, Draw(self, other, 0, batch.high));
    if (batch.guarded && Compare(Var(self, *batch.count), QXRValue(batch.guard)) <= 0) return;
    Repeat(Var(self, *batch.count) - batch.lessen, [&] { DropBeside(self, other, batch.object, batch.dy); });
}
} // namespace

void ksc_Object_oGrownTree_Step_2(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGrownTree_Step_2", self);
    frame.line(1);
    if (Var(self, g_VAR_treeFall) == 1)
    {
        SetBuiltinVar(self, g_VAR_image_angle, BuiltinVar(self, g_VAR_image_angle) - 1);
        SetVar(self, g_VAR_treeFallAngle, Var(self, g_VAR_treeFallAngle) + 1);
    }
    frame.line(2);
    if (Compare(Var(self, g_VAR_treeFallAngle), QXRValue(90.0)) < 0) return;
    const std::array<DropBatch, 6> batches = {{
        {&g_VAR_logNum, 3, false, 0, 0, oLog, 0},
        {&g_VAR_twigNum, 4, false, 0, 0, oTwig, 0},
        {&g_VAR_acornNum, 4, true, 2, 2, oAcorn, 0},
        {&g_VAR_sapNum, 4, true, 2, 2, oSap, 0},
        {&g_VAR_featherNum, 4, true, 1, 1, oFeather, 0},
        {&g_VAR_leafNum, 5, true, 0, 2, oLeaf, 1},
    }};
    for (const DropBatch& batch : batches)
    {
        frame.line(3);
        Drop(self, other, batch);
    }
    frame.line(4);
    QXKSC_instance_destroy(self, other, 0, nullptr);
}
