// The step event of oWolf. While the game is neither paused nor loading: depth -y; it rests 12
// steps now and then and wanders half a pixel a step (turned from tiles, the house, water and
// fences); a player inside the alarm radius makes a bold wolf (healthy at night, or with another
// wolf near) attack when the point on the player's side is clear of the house and fences, and
// any other flee; an attacking wolf closes in 1.75 pixels a step until it touches the player, a
// fence or the house, then backs off and flees. Paused or not: the player's swing hurts it once
// per swing, the pause freezes its animation, and at 0 health it is gone without loot. With no
// player the blocks that read the player are skipped.
#include "Game/Support/Wildlife.h"

namespace
{
bool Bold(CInstance* self, CInstance* other)
{
    if (Compare(Var(self, g_VAR_healthPercent), Number(110)) > 0)
    {
        const QXRValue hours = ObjectVar(DayNightCycle, g_VAR_hours);
        if (Compare(hours, Number(20)) > 0 || Compare(hours, Number(4)) < 0) return true;
    }
    return WithinAlarm(self, other, oWolf);
}

// playerDir by four tests, each later one overriding (1 right, 2 above, 3 left, 4 below); the
// point playerDistance away on that side must meet neither the house nor a fence. A playerDir
// never set names no side and leaves the state alone.
void EvaluateAttack(CInstance* self, CInstance* other)
{
    SetVar(self, g_VAR_playerDistance, DistanceTo(self, other, oPlayer));
    const QXRValue px = ObjectVar(oPlayer, g_VAR_x), py = ObjectVar(oPlayer, g_VAR_y);
    const QXRValue x = X(self), y = Y(self);
    if (Compare(px, x) > 0) SetVar(self, g_VAR_playerDir, Number(1));
    if (Compare(py, y) < 0) SetVar(self, g_VAR_playerDir, Number(2));
    if (Compare(px, x) < 0) SetVar(self, g_VAR_playerDir, Number(3));
    if (Compare(py, y) > 0) SetVar(self, g_VAR_playerDir, Number(4));
    const QXRValue side = Var(self, g_VAR_playerDir), reach = Var(self, g_VAR_playerDistance);
    QXRValue cx = x, cy = y;
    if (side == 1)
        cx = x + reach;
    else if (side == 2)
        cy = y + reach;
    else if (side == 3)
        cx = x - reach;
    else if (side == 4)
        cy = y - reach;
    else
        return;
    if (!Meets(self, other, cx, cy, oHouse) && !Meets(self, other, cx, cy, oFence))
        SetState(self, "Attacking");
}

// A5: inside the radius a bold wolf not yet turned back evaluates an attack, any other flees;
// outside it the turn-back is forgotten.
void ReactToPlayer(CInstance* self, CInstance* other)
{
    if (!WithinAlarm(self, other, oPlayer))
    {
        SetVar(self, g_VAR_attackFlee, Number(0));
        return;
    }
    if (Bold(self, other) && Var(self, g_VAR_attackFlee) == 0)
        EvaluateAttack(self, other);
    else
        StartFleeing(self);
}

// A8: the four tries run in order, each on the position the ones before left. Each tests the
// neighbour point (dx, dy) and needs the player on the other side, farther along that axis than
// across it (signed differences); closing in moves away from the point tested, backing off onto it.
void Attack(CInstance* self, CInstance* other)
{
    if (!StateIs(self, "Attacking")) return;
    if (MeetsHere(self, other, oPlayer)) SetVar(self, g_VAR_attackFlee, Number(1));
    if (MeetsHere(self, other, oFence)) SetVar(self, g_VAR_attackFlee, Number(1));
    if (MeetsHere(self, other, oHouse)) SetVar(self, g_VAR_attackFlee, Number(1));
    const double sense = Var(self, g_VAR_attackFlee) == 0 ? -1.75 : 1.75;
    const QXRValue px = ObjectVar(oPlayer, g_VAR_x), py = ObjectVar(oPlayer, g_VAR_y);
    constexpr struct
    {
        double dx, dy;
    } kTries[] = {{0, 10}, {0, -10}, {-10, 0}, {10, 0}};
    for (const auto& probe : kTries)
    {
        const QXRValue x = X(self), y = Y(self);
        // The player's lead on the side away from the probe, and across.
        const QXRValue along = probe.dy > 0 ? y - py : probe.dy < 0 ? py - y : probe.dx < 0 ? px - x : x - px;
        const QXRValue across = probe.dy > 0   ? x - px
                                : probe.dy < 0 ? px - x
                                : probe.dx < 0 ? py - y
                                               : y - py;
        const bool beyond = probe.dy > 0   ? Compare(py, y) < 0
                            : probe.dy < 0 ? Compare(py, y) > 0
                            : probe.dx < 0 ? Compare(px, x) > 0
                                           : Compare(px, x) < 0;
        if (!beyond) continue;
        if (!OpenAt(self, other, Real(x) + probe.dx, Real(y) + probe.dy)) continue;
        if (!(Compare(along, across) > 0)) continue;
        const double mx = probe.dx / 10 * sense, my = probe.dy / 10 * sense;
        if (mx != 0) SetBuiltinVar(self, g_VAR_x, x + mx);
        if (my != 0) SetBuiltinVar(self, g_VAR_y, y + my);
        SetBuiltinVar(self, g_VAR_sprite_index,
                      Number(my < 0   ? kWolf.spriteUp
                             : my > 0 ? kWolf.spriteDown
                             : mx < 0 ? kWolf.spriteLeft
                                      : kWolf.spriteRight));
        SetBuiltinVar(self, g_VAR_image_speed, Number(0.75));
    }
}

// B1: a swing (the player's sprite 16 or 19) touching the wolf hurts it once: 40 to 65 with the
// hatchet in hand, else 9 to 19; once the swing is over the next one can hurt again.
void TakeSwing(CInstance* self, CInstance* other)
{
    if (!PlayerSwinging())
    {
        SetVar(self, g_VAR_hitThisAttack, Number(0));
        return;
    }
    if (!MeetsHere(self, other, oPlayer) || !(Var(self, g_VAR_hitThisAttack) == 0)) return;
    const QXRValue hurt = HoldingHatchet() ? Draw(self, other, 40, 65) : Draw(self, other, 9, 19);
    SetVar(self, g_VAR_healthPercent, Var(self, g_VAR_healthPercent) - hurt);
    SetVar(self, g_VAR_hitThisAttack, Number(1));
}
} // namespace

void ksc_Object_oWolf_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oWolf_Step_0", self);
    const bool player = PlayerExists(self, other);
    if (AnimalsAct())
    {
        frame.line(1);
        SetBuiltinVar(self, g_VAR_depth, Number(-Real(Y(self))));
        frame.line(2);
        IdleStep(self, other, kWolf);
        frame.line(3);
        WanderStep(self, other, kWolf);
        frame.line(4);
        SetAlarmRadius(self, other);
        frame.line(5);
        if (player) ReactToPlayer(self, other);
        frame.line(6);
        FleeTimer(self);
        frame.line(7);
        if (player) FleeStep(self, other, kWolf);
        frame.line(8);
        if (player) Attack(self, other);
    }
    frame.line(9);
    if (player) TakeSwing(self, other);
    frame.line(10);
    FreezeWhilePaused(self);
    frame.line(11);
    if (Compare(Var(self, g_VAR_healthPercent), Number(0)) <= 0)
        QXKSC_instance_destroy(self, other, 0, nullptr);
}
