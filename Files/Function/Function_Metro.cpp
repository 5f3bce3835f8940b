// The Windows store rows: each answers 0 and prints its family's line.
#include "Files/Function/Function_Metro.h"

#include "Files/Base/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

namespace
{
// A single routine serves the whole win8_ group, so it reads no arguments and can't tell which
// name was called. Nothing is raised, and the script carries on after the call.
BUILTIN_ROUTINE(F_Quixal_Win8_NULL)
{
    // A real 0 is written for names used as queries too, so win8_device_touchscreen_available
    // reads as false in a condition.
    ReplaceReal(&result, 0);
    // There is no once-only guard: a script that calls such a name in every step prints the line
    // in every step.
    dbg_csol->Output("Windows8 functionality not supported\n");
}

// It differs from the win8_ routine only in the printed text. A new uwp_ row has to point here, or
// its line would name the wrong platform.
BUILTIN_ROUTINE(F_Quixal_WinUWP_NULL)
{
    ReplaceReal(&result, 0);
    dbg_csol->Output("Windows UWP functionality not supported\n");
}

// Each row holds the script name, the routine and the argument count handed to Function_Add. The
// counts are kept per name and can differ between the families: win8_appbar_add_element has 6 and
// uwp_appbar_add_element has 7. New rows go above the null row, since anything placed after it
// would not be registered.
const BuiltinFunctionRow kMetroRows[] = {
    // Windows 8 store.
    {"win8_livetile_tile_notification", F_Quixal_Win8_NULL, 4},
    {"win8_livetile_tile_clear", F_Quixal_Win8_NULL, 0},
    {"win8_livetile_badge_notification", F_Quixal_Win8_NULL, 1},
    {"win8_livetile_badge_clear", F_Quixal_Win8_NULL, 0},
    {"win8_livetile_queue_enable", F_Quixal_Win8_NULL, 1},
    {"win8_appbar_enable", F_Quixal_Win8_NULL, 1},
    {"win8_appbar_add_element", F_Quixal_Win8_NULL, 6},
    {"win8_appbar_remove_element", F_Quixal_Win8_NULL, 1},
    {"win8_share_image", F_Quixal_Win8_NULL, 3},
    {"win8_share_screenshot", F_Quixal_Win8_NULL, 2},
    {"win8_share_file", F_Quixal_Win8_NULL, 3},
    {"win8_share_url", F_Quixal_Win8_NULL, 3},
    {"win8_share_text", F_Quixal_Win8_NULL, 3},
    {"win8_settingscharm_add_entry", F_Quixal_Win8_NULL, 2},
    {"win8_settingscharm_add_html_entry", F_Quixal_Win8_NULL, 3},
    {"win8_settingscharm_add_xaml_entry", F_Quixal_Win8_NULL, 4},
    {"win8_settingscharm_set_xaml_property", F_Quixal_Win8_NULL, 4},
    {"win8_settingscharm_get_xaml_property", F_Quixal_Win8_NULL, 3},
    {"win8_settingscharm_remove_entry", F_Quixal_Win8_NULL, 1},
    {"win8_search_enable", F_Quixal_Win8_NULL, 1},
    {"win8_search_disable", F_Quixal_Win8_NULL, 0},
    {"win8_search_add_suggestions", F_Quixal_Win8_NULL, 1},
    {"win8_device_touchscreen_available", F_Quixal_Win8_NULL, 0},
    {"win8_secondarytile_pin", F_Quixal_Win8_NULL, 8},
    {"win8_secondarytile_delete", F_Quixal_Win8_NULL, 1},
    {"win8_secondarytile_badge_notification", F_Quixal_Win8_NULL, 2},
    {"win8_livetile_notification_begin", F_Quixal_Win8_NULL, 1},
    {"win8_livetile_notification_secondary_begin", F_Quixal_Win8_NULL, 2},
    {"win8_livetile_notification_expiry", F_Quixal_Win8_NULL, 1},
    {"win8_livetile_notification_tag", F_Quixal_Win8_NULL, 1},
    {"win8_livetile_notification_text_add", F_Quixal_Win8_NULL, 1},
    {"win8_livetile_notification_image_add", F_Quixal_Win8_NULL, 1},
    {"win8_livetile_notification_end", F_Quixal_Win8_NULL, 0},
    // Universal Windows platform.
    {"uwp_livetile_tile_clear", F_Quixal_WinUWP_NULL, 0},
    {"uwp_livetile_badge_notification", F_Quixal_WinUWP_NULL, 1},
    {"uwp_livetile_badge_clear", F_Quixal_WinUWP_NULL, 0},
    {"uwp_livetile_queue_enable", F_Quixal_WinUWP_NULL, 1},
    {"uwp_secondarytile_pin", F_Quixal_WinUWP_NULL, 8},
    {"uwp_secondarytile_delete", F_Quixal_WinUWP_NULL, 1},
    {"uwp_secondarytile_badge_notification", F_Quixal_WinUWP_NULL, 2},
    {"uwp_secondarytile_tile_clear", F_Quixal_WinUWP_NULL, 1},
    {"uwp_secondarytile_badge_clear", F_Quixal_WinUWP_NULL, 1},
    {"uwp_livetile_notification_begin", F_Quixal_WinUWP_NULL, 1},
    {"uwp_livetile_notification_secondary_begin", F_Quixal_WinUWP_NULL, 2},
    {"uwp_livetile_notification_expiry", F_Quixal_WinUWP_NULL, 1},
    {"uwp_livetile_notification_tag", F_Quixal_WinUWP_NULL, 1},
    {"uwp_livetile_notification_text_add", F_Quixal_WinUWP_NULL, 1},
    {"uwp_livetile_notification_image_add", F_Quixal_WinUWP_NULL, 1},
    {"uwp_livetile_notification_end", F_Quixal_WinUWP_NULL, 0},
    {"uwp_livetile_notification_template_add", F_Quixal_WinUWP_NULL, 1},
    {"uwp_appbar_enable", F_Quixal_WinUWP_NULL, 1},
    {"uwp_appbar_add_element", F_Quixal_WinUWP_NULL, 7},
    {"uwp_appbar_remove_element", F_Quixal_WinUWP_NULL, 1},
    {"uwp_device_touchscreen_available", F_Quixal_WinUWP_NULL, 0},
    {nullptr, nullptr, 0},
};
} // namespace

// It keeps no record of having run, so a second call would pass every row to Function_Add again.
void InitMetroFunctions()
{
    // The loop stops at the null name and needs no row count; the closing row itself is not
    // registered. Rows go in from top to bottom, so moving one changes the registration order.
    for (const BuiltinFunctionRow* row = kMetroRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}
