#pragma once
// The shader built-ins: selecting a game shader by index (-1 the default shaders), finding and
// setting its uniforms and samplers, binding textures on further stages and reading texel sizes.
// A bad shader index raises "Illegal shader handle" ("Illegal shader index %d" when asking for
// its name); uniform handles of -1 are accepted silently. InitShaderFunctions registers the rows.
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"

// The rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_ShaderFunctionRows[];
void InitShaderFunctions();

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.
