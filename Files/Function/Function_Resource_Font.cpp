// Font built-ins: queries, fonts added and replaced at run time (TrueType faces and sprite
// fonts), deletion, and the two settings read when a TrueType font is made: anti-aliasing and
// the glyph cache's texture size. Neither setting changes a font made before.
#include <cstdint>

#include "Files/Code/Error.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Sprite/Sprite_Main.h"

using namespace Function_Resource;

namespace
{
// One property of an existing font, or `missing`.
template <typename Read> void FontQuery(RValue& result, int argc, RValue* args, double missing, Read read)
{
    // `read` is handed only a font that exists, because a null from Font_Data picks `missing`
    // without calling it. Whatever the getter returns becomes a double, so a true flag answers 1.0
    // and a false one 0.0.
    ArgumentView a(argc, args);
    const CFontVT* font = Font_Data(a.Int32(0));
    ReplaceReal(&result, font ? double(read(*font)) : missing);
}

// The replacement rows' two checks, font first; false after raising.
bool ReplaceableFrom(int32_t font, int32_t sprite)
{
    // With both indices bad only the font's message is raised, since the first failed check
    // returns. A caller must leave at once on false, before either index reaches the replace call.
    if (!Font_Exists(font))
    {
        QXError("Trying to replace non-existing font.");
        return false;
    }
    if (!Sprite_Exists(sprite))
    {
        QXError("Trying to replace font from non-existing sprite.");
        return false;
    }
    return true;
}
} // namespace

BUILTIN_ROUTINE(F_FontExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Font_Exists(a.Int32(0)));
}

BUILTIN_ROUTINE(F_FontGetName)
{
    ArgumentView a(argc, args);
    ReplaceText(result, Font_Name(a.Int32(0)));
}

BUILTIN_ROUTINE(F_FontGetFontName)
{
    // The font object is asked for its own name here, where F_FontGetName passes the index to
    // Font_Name. A missing font answers an empty string.
    ArgumentView a(argc, args);
    const CFontVT* font = Font_Data(a.Int32(0));
    ReplaceText(result, font ? font->GetName() : "");
}

BUILTIN_ROUTINE(F_FontGetSize)
{
    // A missing font answers 0 here and in the bold and italic rows, which for a flag looks the
    // same as false. Only F_FontExists tells the two apart.
    FontQuery(result, argc, args, 0, [](const CFontVT& f) { return f.GetSize(); });
}

BUILTIN_ROUTINE(F_FontGetBold)
{
    FontQuery(result, argc, args, 0, [](const CFontVT& f) { return f.GetBold(); });
}

BUILTIN_ROUTINE(F_FontGetItalic)
{
    FontQuery(result, argc, args, 0, [](const CFontVT& f) { return f.GetItalic(); });
}

BUILTIN_ROUTINE(F_FontGetFirst)
{
    // The first and last rows use -1 for a missing font, so an answer of 0 can still come from a
    // real one.
    FontQuery(result, argc, args, -1, [](const CFontVT& f) { return f.GetFirst(); });
}

BUILTIN_ROUTINE(F_FontGetLast)
{
    FontQuery(result, argc, args, -1, [](const CFontVT& f) { return f.GetLast(); });
}

BUILTIN_ROUTINE(F_FontAdd)
{
    ArgumentView a(argc, args);
    const char* face = a.String(0);
    const float size = a.Float(1);
    const bool bold = a.Bool(2), italic = a.Bool(3);
    const int32_t first = a.Int32(4), last = a.Int32(5);
    ReplaceReal(&result, Font_Add(face, size, bold, italic, first, last));
}

BUILTIN_ROUTINE(F_FontAddSprite)
{
    ArgumentView a(argc, args);
    const int32_t sprite = a.Int32(0), first = a.Int32(1);
    const bool proportional = a.Bool(2);
    const int32_t separation = a.Int32(3);
    // The sprite is checked before Font_AddSprite can take a font index. On failure `result` stays
    // as the caller set it, so no index is answered.
    if (!Sprite_Exists(sprite))
    {
        QXError("Trying to create font from non-existing sprite.");
        return;
    }
    ReplaceReal(&result, Font_AddSprite(sprite, first, proportional, separation));
}

BUILTIN_ROUTINE(F_FontAddSpriteExt)
{
    ArgumentView a(argc, args);
    const int32_t sprite = a.Int32(0);
    // The characters come as a string here, where F_FontAddSprite takes one number for the first
    // of them; the other arguments keep their positions.
    const char* map = a.String(1);
    const bool proportional = a.Bool(2);
    const int32_t separation = a.Int32(3);
    if (!Sprite_Exists(sprite))
    {
        QXError("Trying to create font from non-existing sprite.");
        return;
    }
    ReplaceReal(&result, Font_AddSpriteExt(sprite, map, proportional, separation));
}

BUILTIN_ROUTINE(F_FontReplaceSprite)
{
    ArgumentView a(argc, args);
    // The leading font index moves the arguments of F_FontAddSprite up by one: the sprite goes
    // from 0 to 1, the first character from 1 to 2, the separation from 3 to 4.
    const int32_t font = a.Int32(0), sprite = a.Int32(1), first = a.Int32(2);
    const bool proportional = a.Bool(3);
    const int32_t separation = a.Int32(4);
    if (!ReplaceableFrom(font, sprite)) return;
    ReplaceReal(&result, Font_ReplaceSprite(font, sprite, first, proportional, separation));
}

BUILTIN_ROUTINE(F_FontReplaceSpriteExt)
{
    ArgumentView a(argc, args);
    const int32_t font = a.Int32(0), sprite = a.Int32(1);
    const char* map = a.String(2);
    const bool proportional = a.Bool(3);
    const int32_t separation = a.Int32(4);
    if (!ReplaceableFrom(font, sprite)) return;
    ReplaceReal(&result, Font_ReplaceSpriteExt(font, sprite, map, proportional, separation));
}

BUILTIN_ROUTINE(F_FontDelete)
{
    ArgumentView a(argc, args);
    const int32_t font = a.Int32(0);
    if (!Font_Exists(font))
    {
        QXError("Trying to delete non-existing font.");
        return;
    }
    ReplaceReal(&result, Font_Delete(font));
}

BUILTIN_ROUTINE(F_FontAddEnableAA)
{
    ArgumentView a(argc, args);
    g_FontAntialias = a.Bool(0);
}

BUILTIN_ROUTINE(F_FontAddGetEnableAA)
{
    ReplaceReal(&result, g_FontAntialias);
}

BUILTIN_ROUTINE(F_FontSetDynamicTextureSize)
{
    ArgumentView a(argc, args);
    // One global serves the whole program, and the matching getter reads the same variable: after
    // a call with 512 it answers 512. The setter leaves `result` alone.
    g_nFontTextureSize = a.Int32(0);
}

BUILTIN_ROUTINE(F_FontGetDynamicTextureSize)
{
    ReplaceReal(&result, g_nFontTextureSize);
}

BUILTIN_ROUTINE(F_FontSetCacheSize)
{
    ReplaceReal(&result, 0);
}
