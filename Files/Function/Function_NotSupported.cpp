// The answers for services of other platforms: every name of another platform's service gives -1
// in silence, and the phone live-tile rows print that this platform has no tiles.
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Services_Rows.h"

namespace
{
constexpr const char* kPhoneNotSupported = "Windows Phone functionality not supported on this platform\n";

// Whether the call gave exactly one argument whose whole kind word is the string kind.
bool OneText(int argc, const RValue* args)
{
    return argc == 1 && args && args[0].kind == VALUE_STRING;
}

// A tile row that takes one text: real 0 and the not-supported line, or its own line naming the
// expected form when called otherwise.
void TileText(RValue& result, int argc, const RValue* args, const char* wrongLine)
{
    ReplaceReal(&result, 0);
    dbg_csol->Output("%s", OneText(argc, args) ? kPhoneNotSupported : wrongLine);
}

} // namespace

BUILTIN_ROUTINE(F_Platform_Function_Not_Supported)
{
    ReplaceReal(&result, -1);
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Common_Title)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_title( title )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackTitle)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_back_title( title )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackContent)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_back_content( content )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackContentWide)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_back_content_wide( content )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImage)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_front_image( filename )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImageSmall)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_front_image_small( filename )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_FrontImageWide)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_front_image_wide( filename )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackImage)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_back_image( filename )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Flip_BackImageWide)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_back_image_wide( filename )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_IconImage)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_icon_image( filename )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_SmallIconImage)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_small_icon_image( filename )\n");
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Cycle_SmallBackgroundImage)
{
    TileText(result, argc, args, "incorrect arguments to winphone_tile_small_background_image( filename )\n");
}

// The count and the colour leave the result as it was and test nothing.
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Common_Count)
{
    dbg_csol->Output("%s", kPhoneNotSupported);
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_BackgroundColour)
{
    dbg_csol->Output("%s", kPhoneNotSupported);
}

BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Iconic_WideContent)
{
    ReplaceReal(&result, 0);
    dbg_csol->Output("%s", kPhoneNotSupported);
}

// One to nine file names, the first a text; anything else is a wrong call and an error.
BUILTIN_ROUTINE(F_Quixal_WinPhone_SetTile_Cycle_CycleImages)
{
    ReplaceReal(&result, 0);
    if (argc >= 1 && argc <= 9 && args && args[0].kind == VALUE_STRING)
    {
        dbg_csol->Output("%s", kPhoneNotSupported);
        return;
    }
    dbg_csol->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
                     "filename9 )\n");
    QXError("Illegal argument count");
}
