// The vector-shape built-ins.
#include "Files/Sprite/Sprite_VectorFunctions.h"

#include "Files/Code/Error.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"

// Argument 0 picks the sprite and the other eleven pass to DrawShape in order, converted by the
// getter each parameter needs. The return after the error keeps a null sprite from being used
// should QXError come back.
BUILTIN_ROUTINE(F_DrawShape)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (!sprite)
    {
        QXError("Trying to draw non-existing sprite.");
        return;
    }
    sprite->DrawShape(QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetFloat(args, 4),
                      QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8),
                      QXGetUint32(args, 9), QXGetUint32(args, 10), QXGetFloat(args, 11));
}

// Draws nothing on this platform; a sprite index that names no sprite still raises, as for
// draw_shape.
BUILTIN_ROUTINE(F_DrawShapeString)
{
    // Tested first because argument 0 is read next, and the call may come with no arguments.
    if (argc < 1 || !args) return;
    if (!Sprite_Data(QXGetInt32(args, 0))) QXError("Trying to draw non-existing sprite.");
}

BUILTIN_ROUTINE(F_DrawEnableSwfAA)
{
    g_SWF_AA = QXGetBool(args, 0);
}

BUILTIN_ROUTINE(F_DrawSetSwfAALevel)
{
    const float level = QXGetFloat(args, 0);
    // For example 2.5 is stored as 1, 0.25 stays 0.25 and -3 becomes 0.
    g_AA_extrascale = level >= 1.0f ? 1.0f : level > 0.0f ? level : 0.0f; // NaN gives 0
}

BUILTIN_ROUTINE(F_DrawGetSwfAALevel)
{
    ReplaceReal(&result, double(g_AA_extrascale));
}
