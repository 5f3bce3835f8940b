// The step event of oBird. While the game runs: depth -y; in its first six idle steps a bird on
// frame 5 rolls a pose after a fresh seed (look around, hold still, or, one time in 24, take
// flight); the player or a flying arrow inside the alarm radius puts it to flight; a flying bird
// moves 2 pixels away from the player's x and 1 up, animating. Always, paused too: a flying bird
// outside the view is replaced by an idle one somewhere in the world; the pause freezes its
// animation.
#include "Game/Support/Wildlife.h"

namespace
{
void RollPose(CInstance* self, CInstance* other)
{
    if (!StateIs(self, "Idle") || !(Var(self, g_VAR_idleTime) < 6)) return;
    SetVar(self, g_VAR_idleTime, Var(self, g_VAR_idleTime) + 1);
    if (!(BuiltinVar(self, g_VAR_image_index) == 5)) return;
    Randomize(self, other);
    SetVar(self, g_VAR_dir, ChooseAmong(self, other, {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                      2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}));
    const QXRValue dir = Var(self, g_VAR_dir);
    if (dir == 1 || dir == 0 || dir == 2)
    {
        SetBuiltinVar(self, g_VAR_image_speed, Number(dir == 2 ? 0 : 1));
        SetBuiltinVar(self, g_VAR_sprite_index, ChooseAmong(self, other, {sBirdPeck, sBirdLook}));
    }
    else if (dir == 3)
        SetState(self, "Fly");
}

// Away from the player's x: right when east of it, then (seeing the moved x) left when west of
// it; on the player's x it does not move.
void Fly(CInstance* self)
{
    if (Compare(X(self), ObjectVar(oPlayer, g_VAR_x)) > 0)
    {
        SetBuiltinVar(self, g_VAR_sprite_index, Number(sBirdFlyRight));
        SetBuiltinVar(self, g_VAR_y, Y(self) - 1);
        SetBuiltinVar(self, g_VAR_x, X(self) + 2);
    }
    if (Compare(X(self), ObjectVar(oPlayer, g_VAR_x)) < 0)
    {
        SetBuiltinVar(self, g_VAR_sprite_index, Number(sBirdFlyLeft));
        SetBuiltinVar(self, g_VAR_y, Y(self) - 1);
        SetBuiltinVar(self, g_VAR_x, X(self) - 2);
    }
    SetBuiltinVar(self, g_VAR_image_speed, Number(1));
}
} // namespace

void ksc_Object_oBird_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBird_Step_0", self);
    frame.line(1);
    if (AnimalsAct())
    {
        SetBuiltinVar(self, g_VAR_depth, Number(-Real(Y(self))));
        frame.line(2);
        RollPose(self, other);
        frame.line(3);
        SetAlarmRadius(self, other);
        frame.line(4);
        if (WithinAlarm(self, other, oPlayer) || WithinAlarm(self, other, oArrow)) SetState(self, "Fly");
        frame.line(5);
        if (StateIs(self, "Fly") && PlayerExists(self, other)) Fly(self);
    }
    frame.line(6);
    if (StateIs(self, "Fly") && !SelfInView(self, other)) ReplaceElsewhere(self, other, oBird, kBirdSquare);
    frame.line(7);
    FreezeWhilePaused(self);
}
