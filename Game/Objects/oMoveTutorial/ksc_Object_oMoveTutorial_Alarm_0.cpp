// Alarm 0 of oMoveTutorial: lays out the tutorial's ground around the instance (the player's start)
// on "InstancesDeactivate", within a screen of it, what each hint asks for. Trees and bushes to
// hit, right of the player (the first a few steps away at its height); below the house, three
// piles to pick up (five twigs, six fibres, four small rocks: a handle's inputs and shards twice);
// the handle's recipe below the piles; the four markers where their hints apply. Each instance
// runs its own create event (a plant's placement check) as it is made.
#include "Game/Support/World.h"

namespace
{
struct Placed
{
    int32_t object;
    double dx, dy; // from the player's start
    int count;     // a pile's items lie a pixel apart, centred on the point
};

constexpr Placed kGround[] = {
    {oGrownTree, 32, 6, 1},        {oGrownTree, 150, -70, 1},   {oGrownTree, 220, 40, 1},
    {oGrownTree, -150, 110, 1},    {oBush, 90, 100, 1},         {oBush, 250, -120, 1},
    {oBush, -250, 40, 1},          {oTwig, -40, 48, 5},         {oFibre, -70, 48, 6},
    {oSmallRock, -100, 48, 4},     {oHandleRecipe, -70, 90, 1}, {oTutorialHit, 32, 6, 1},
    {oTutorialPickup, -70, 48, 1}, {oTutorialNotes, 0, 0, 1},   {oTutorialHandleCraft, -70, 90, 1},
};
} // namespace

void ksc_Object_oMoveTutorial_Alarm_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oMoveTutorial_Alarm_0", self);
    frame.line(1);
    const double x = Real(BuiltinVar(self, g_VAR_x)), y = Real(BuiltinVar(self, g_VAR_y));
    for (const Placed& placed : kGround)
        for (int i = 0; i < placed.count; ++i)
            CreateOnLayer(self, other, x + placed.dx + (i - (placed.count - 1) / 2.0), y + placed.dy,
                          "InstancesDeactivate", placed.object);
}
