// The player touching a grown tree: a swing hits it (on every second step while the swing keeps
// touching it, as the tree's hitThisSlash flag clears on each step that is no hit). Bare hands or
// any other item gather: up to two twigs and two leaves and a sap fall beside the tree, never more
// than it has left, each kind on a fresh draw after a randomize. The hatchet chops: the tree falls
// at its own count of hits, which costs the held hatchet one use. A falling tree, or a hatchet in
// the hand while the selected column no longer holds one (the hand follows the column a frame
// late), counts no hit.
#include "Game/Support/Harvest.h"

namespace
{
// One kind of gathering: randomize, `num` = random_range(0, high); while the counting loop over it
// runs, a unit falls while `have` is above 0. `guard` decides whether the loop runs at all.
void Gather(CInstance* self, CInstance* other, const VariableRef& num, const VariableRef& have,
            const VariableRef& guard, double high, int32_t object, double yOffset)
{
    Randomize(self, other);
    SetVar(self, num, Draw(self, other, 0, high));
    if (!Above0(self, guard)) return;
    Repeat(Var(self, num),
           [&]
           {
               if (!Above0(self, have)) return;
               DropBeside(self, other, object, yOffset);
               LowerByOne(self, num);
               LowerByOne(self, have);
           });
}

void Chop(CInstance* self, CInstance* other)
{
    if (Var(self, g_VAR_treeFall) == 1) return;
    if (!SelectedColumnHolds(self, other, Item_Hatchet)) return;
    SetVar(self, g_VAR_hasHitNum, Var(self, g_VAR_hasHitNum) + 1);
    if (Compare(Var(self, g_VAR_hasHitNum), Var(self, g_VAR_hitFallNum)) < 0) return;
    QXRValue ignored;
    Script(self, other, ignored, g_Script_sTreeSound);
    SetVar(self, g_VAR_treeFall, QXRValue(1.0));
    TakeOneFromSelectedColumn(self, other);
    SetVar(self, g_VAR_hasHitNum, QXRValue(0.0));
}
} // namespace

void ksc_Object_oPlayer_Collision_oGrownTree(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oGrownTree", self);
    frame.line(1);
    for (WithBlock with(self, other, QXRValue(-2.0)); with.Next();) // with (other): the tree
    {
        frame.line(2);
        Randomize(self, other);
        if (IsSet(Global(g_VAR_loadingProcess)) || !InPlay()) continue;
        frame.line(3);
        if (!PlayerSwinging() || !(Var(self, g_VAR_hitThisSlash) == 0))
        {
            SetVar(self, g_VAR_hitThisSlash, QXRValue(0.0));
            continue;
        }
        SetVar(self, g_VAR_hitThisSlash, QXRValue(1.0));
        frame.line(4);
        if (HoldingHatchet())
        {
            Chop(self, other);
            continue;
        }
        EndHitHint();
        Gather(self, other, g_VAR_twigNum, g_VAR_twigHave, g_VAR_twigNum, 2, oTwig, 1);
        Gather(self, other, g_VAR_leafNum, g_VAR_leafHave, g_VAR_leafNum, 2, oLeaf, 1);
        Gather(self, other, g_VAR_sapNum, g_VAR_sapHave, g_VAR_sapHave, 1, oSap, 0);
    }
}
