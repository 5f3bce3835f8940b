#pragma once
// The controller's activation culling: every instance of the nine scenery and structure kinds is
// deactivated, then every deactivated instance (of any kind) whose box overlaps the view grown
// by 150 pixels on each side is activated again. The alarm and the first culling in the step
// deactivate the kinds in different orders; both orders are kept as the game has them.
#include <array>

#include "Game/Support/World.h"

// The alarm's order.
inline constexpr std::array<int32_t, 9> kCullAlarmOrder = {oGrownTree,  oGrownTreeShadow, oBush,
                                                           oShadowBush, oBerryBush,       oFence,
                                                           oBodyWater,  oDeadCampfire,    oSmallRock};
// The first culling's order (the controller's step, once the world is ready).
inline constexpr std::array<int32_t, 9> kCullFirstOrder = {
    oGrownTreeShadow, oGrownTree, oShadowBush,   oBush,     oBerryBush,
    oFence,           oBodyWater, oDeadCampfire, oSmallRock};
// Pixels added to the view on each side: covers 50 pixels of view movement a step between two
// cullings three steps apart.
inline constexpr double kCullMargin = 150;

inline void CullAroundView(CInstance* self, CInstance* other, const std::array<int32_t, 9>& order)
{
    for (int32_t kind : order)
    {
        QXRValue target(kind), ignored;
        Builtin(self, other, ignored, g_FUNC_instance_deactivate_object, {&target});
    }
    QXRValue left(ViewOf(self, other, g_FUNC_camera_get_view_x) - kCullMargin);
    QXRValue top(ViewOf(self, other, g_FUNC_camera_get_view_y) - kCullMargin);
    QXRValue width(ViewOf(self, other, g_FUNC_camera_get_view_width) + 2 * kCullMargin);
    QXRValue height(ViewOf(self, other, g_FUNC_camera_get_view_height) + 2 * kCullMargin);
    QXRValue inside, ignored;
    SetBool(&inside, true);
    Builtin(self, other, ignored, g_FUNC_instance_activate_region, {&left, &top, &width, &height, &inside});
}
