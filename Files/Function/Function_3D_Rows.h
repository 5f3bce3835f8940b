/*
 * Declares the script-callable routines for render state, sampler state, matrices and 3-D drawing,
 * along with the small helpers they use to read arguments. A row typically puts a fallback in its
 * result, checks the argument count, converts the arguments and then reads or writes one shared
 * state manager. States travel as 32-bit words, so float values pass through FloatBits on the way
 * in and BitsFloat on the way out. The array helpers work as a chain: ArrayArgument finds the
 * array, ArrayLength measures it, and ArrayItems gives the values to the typed readers.
 */
#pragma once
// Shared by the 3-D family's sources: the result and argument helpers and every routine the
// three row tables name.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

struct RefDynamicArrayOfRValue;

namespace F3D
{
// True when argc is `expected`; otherwise raises `text` and answers false (errors suppressed),
// and the row returns its fallback.
[[nodiscard]] inline bool CheckCount(int argc, int expected, const char* text)
{
    // The match is exact, so a row that takes more than one count has to test argc itself, as
    // F_GPUSetFog does for 1 or 4.
    if (argc == expected) return true;
    // The text goes through "%s" so that a percent sign in a message is printed and not read as a
    // format.
    QXError("%s", text);
    return false;
}

// The array argument `index` holds, or null when it is not an array (or not given).
RefDynamicArrayOfRValue* ArrayArgument(int argc, const RValue* args, int index);
// A null array gives 0, so the result of ArrayArgument can be passed straight in. For that reason
// a length of 0 does not tell a missing array from an empty one.
int32_t ArrayLength(const RefDynamicArrayOfRValue* array);
// The items of an array, for the typed readers; the running row holds the array until it returns,
// so an element's conversion cannot move or free them.
const RValue* ArrayItems(const RefDynamicArrayOfRValue* array);

// Arguments first..first + N - 1 as floats.
template <int N> struct Floats
{
    // Filled once by the constructor, so later reads use stored floats and do not convert the
    // arguments again.
    float v[N];
    Floats(const ArgumentView& arguments, int first)
    {
        // Conversion runs in ascending order. With N = 3 and first = 2 it reads arguments 2, 3 and
        // 4 into v[0], v[1] and v[2].
        for (int i = 0; i < N; ++i)
            v[i] = arguments.Float(first + i);
    }
    // There is no range check: i must be from 0 to N - 1.
    float operator[](int i) const { return v[i]; }
};

// A float state word: the float's bits; and back.
uint32_t FloatBits(float value);
// This reinterprets the bits and is not a numeric conversion. The word 0x3F800000 gives 1.0f,
// while a plain cast of the same word would give 1065353216.
float BitsFloat(uint32_t bits);
} // namespace F3D

class CInstance;

// GPU render state (Function_3D_State.cpp).
BUILTIN_ROUTINE(F_GPUSetBlendEnable);
BUILTIN_ROUTINE(F_GPUSetZTestEnable);
BUILTIN_ROUTINE(F_GPUSetZFunc);
BUILTIN_ROUTINE(F_GPUSetZWriteEnable);
// Takes either four arguments or one array of exactly four values.
BUILTIN_ROUTINE(F_GPUSetFog);
BUILTIN_ROUTINE(F_GPUSetCullMode);
// Sets colour and alpha factors to the same pair from a mode number; F_GPUGetBlendMode maps the
// pair back to that number.
BUILTIN_ROUTINE(F_GPUSetBlendMode);
BUILTIN_ROUTINE(F_GPUSetBlendModeExt);
// The one blend setter here that gives alpha its own factors and turns separate alpha blending on.
BUILTIN_ROUTINE(F_GPUSetBlendModeExtSepAlpha);
BUILTIN_ROUTINE(F_GPUSetColourWriteEnable);
BUILTIN_ROUTINE(F_GPUSetAlphaTestEnable);
BUILTIN_ROUTINE(F_GPUSetAlphaTestRef);
BUILTIN_ROUTINE(F_GPUGetBlendEnable);
BUILTIN_ROUTINE(F_GPUGetZTestEnable);
BUILTIN_ROUTINE(F_GPUGetZFunc);
BUILTIN_ROUTINE(F_GPUGetZWriteEnable);
BUILTIN_ROUTINE(F_GPUGetFog);
BUILTIN_ROUTINE(F_GPUGetCullMode);
// Answers -1 when the current factors match none of the numbered modes.
BUILTIN_ROUTINE(F_GPUGetBlendMode);
BUILTIN_ROUTINE(F_GPUGetBlendModeExt);
BUILTIN_ROUTINE(F_GPUGetBlendModeExtSepAlpha);
BUILTIN_ROUTINE(F_GPUGetBlendModeSrc);
BUILTIN_ROUTINE(F_GPUGetBlendModeDest);
BUILTIN_ROUTINE(F_GPUGetBlendModeSrcAlpha);
BUILTIN_ROUTINE(F_GPUGetBlendModeDestAlpha);
BUILTIN_ROUTINE(F_GPUGetColourWriteEnable);
BUILTIN_ROUTINE(F_GPUGetAlphaTestEnable);
BUILTIN_ROUTINE(F_GPUGetAlphaTestRef);
// Saves the states through the shared manager; F_GPUPopState is the counterpart that restores
// them, so scripts should call the two in pairs.
BUILTIN_ROUTINE(F_GPUPushState);
BUILTIN_ROUTINE(F_GPUPopState);
BUILTIN_ROUTINE(F_DrawEnableAlphaBlend);
BUILTIN_ROUTINE(F_DrawFlush);
BUILTIN_ROUTINE(F_DrawTextureFlush);

// GPU sampler state and state maps (Function_3D_Sampler.cpp).
BUILTIN_ROUTINE(F_GPUSetTexFilter);
// The Ext forms of the sampler setters take the stage as their first argument; the plain forms
// write the same value to every stage.
BUILTIN_ROUTINE(F_GPUSetTexFilterExt);
BUILTIN_ROUTINE(F_GPUSetTexRepeat);
BUILTIN_ROUTINE(F_GPUSetTexRepeatExt);
BUILTIN_ROUTINE(F_GPUSetTexMipFilter);
BUILTIN_ROUTINE(F_GPUSetTexMipFilterExt);
BUILTIN_ROUTINE(F_GPUSetTexMipBias);
BUILTIN_ROUTINE(F_GPUSetTexMipBiasExt);
BUILTIN_ROUTINE(F_GPUSetTexMinMip);
BUILTIN_ROUTINE(F_GPUSetTexMinMipExt);
BUILTIN_ROUTINE(F_GPUSetTexMaxMip);
BUILTIN_ROUTINE(F_GPUSetTexMaxMipExt);
BUILTIN_ROUTINE(F_GPUSetTexMaxAniso);
BUILTIN_ROUTINE(F_GPUSetTexMaxAnisoExt);
BUILTIN_ROUTINE(F_GPUSetTexMipEnable);
BUILTIN_ROUTINE(F_GPUSetTexMipEnableExt);
// The plain sampler getters read stage 0, so they do not notice a different value that an Ext
// setter gave to another stage.
BUILTIN_ROUTINE(F_GPUGetTexFilter);
BUILTIN_ROUTINE(F_GPUGetTexFilterExt);
BUILTIN_ROUTINE(F_GPUGetTexRepeat);
BUILTIN_ROUTINE(F_GPUGetTexRepeatExt);
BUILTIN_ROUTINE(F_GPUGetTexMipFilter);
BUILTIN_ROUTINE(F_GPUGetTexMipFilterExt);
BUILTIN_ROUTINE(F_GPUGetTexMipBias);
BUILTIN_ROUTINE(F_GPUGetTexMipBiasExt);
BUILTIN_ROUTINE(F_GPUGetTexMinMip);
BUILTIN_ROUTINE(F_GPUGetTexMinMipExt);
BUILTIN_ROUTINE(F_GPUGetTexMaxMip);
BUILTIN_ROUTINE(F_GPUGetTexMaxMipExt);
BUILTIN_ROUTINE(F_GPUGetTexMaxAniso);
BUILTIN_ROUTINE(F_GPUGetTexMaxAnisoExt);
BUILTIN_ROUTINE(F_GPUGetTexMipEnable);
BUILTIN_ROUTINE(F_GPUGetTexMipEnableExt);
// The map it returns can be passed to F_GPUSetState, since both work from the same key tables.
BUILTIN_ROUTINE(F_GPUGetState);
BUILTIN_ROUTINE(F_GPUSetState);

// Matrices, the matrix stack and frustum tests (Function_3D_Matrix.cpp).
BUILTIN_ROUTINE(F_MatrixGet);
BUILTIN_ROUTINE(F_MatrixSet);
BUILTIN_ROUTINE(F_MatrixBuildIdentity);
BUILTIN_ROUTINE(F_MatrixBuild);
BUILTIN_ROUTINE(F_MatrixBuildLookAt);
BUILTIN_ROUTINE(F_MatrixBuildProjectionOrtho);
BUILTIN_ROUTINE(F_MatrixBuildProjectionPerspective);
BUILTIN_ROUTINE(F_MatrixBuildProjectionPerspectiveFov);
BUILTIN_ROUTINE(F_MatrixMultiply);
BUILTIN_ROUTINE(F_MatrixTransformVertex);
BUILTIN_ROUTINE(F_FrustumBuild);
BUILTIN_ROUTINE(F_FrustumTestSphere);
BUILTIN_ROUTINE(F_MatrixStackPush);
BUILTIN_ROUTINE(F_MatrixStackPop);
BUILTIN_ROUTINE(F_MatrixStackSet);
BUILTIN_ROUTINE(F_MatrixStackClear);
BUILTIN_ROUTINE(F_MatrixStackTop);
BUILTIN_ROUTINE(F_MatrixStackIsEmpty);
// The base of the script matrix stack becomes the identity.
void MatrixStack_SetBaseIdentity();

// Legacy 3-D drawing (Function_3D_Legacy.cpp).
BUILTIN_ROUTINE(F_D3DStart);
BUILTIN_ROUTINE(F_D3DEnd);
BUILTIN_ROUTINE(F_D3DSetPerspective);
BUILTIN_ROUTINE(F_D3DSetHidden);
BUILTIN_ROUTINE(F_D3DSetDepth);
BUILTIN_ROUTINE(F_D3DSetShading);
BUILTIN_ROUTINE(F_D3DSetFog);
BUILTIN_ROUTINE(F_D3DSetCulling);
BUILTIN_ROUTINE(F_D3DSetZWriteEnable);
BUILTIN_ROUTINE(F_D3DPrimitiveBegin);
BUILTIN_ROUTINE(F_D3DPrimitiveBeginTexture);
BUILTIN_ROUTINE(F_D3DPrimitiveEnd);
BUILTIN_ROUTINE(F_D3DVertex);
BUILTIN_ROUTINE(F_D3DVertexColour);
BUILTIN_ROUTINE(F_D3DVertexTexture);
BUILTIN_ROUTINE(F_D3DVertexTextureColour);
BUILTIN_ROUTINE(F_D3DVertexNormal);
BUILTIN_ROUTINE(F_D3DVertexNormalColour);
BUILTIN_ROUTINE(F_D3DVertexNormalTexture);
BUILTIN_ROUTINE(F_D3DVertexNormalTextureColour);
BUILTIN_ROUTINE(F_D3DDrawBlock);
BUILTIN_ROUTINE(F_D3DDrawCylinder);
BUILTIN_ROUTINE(F_D3DDrawCone);
BUILTIN_ROUTINE(F_D3DDrawEllipsoid);
BUILTIN_ROUTINE(F_D3DDrawWall);
BUILTIN_ROUTINE(F_D3DDrawFloor);
BUILTIN_ROUTINE(F_D3DSetProjection);
BUILTIN_ROUTINE(F_D3DSetProjectionExt);
BUILTIN_ROUTINE(F_D3DSetProjectionOrtho);
BUILTIN_ROUTINE(F_D3DSetProjectionPerspective);
BUILTIN_ROUTINE(F_D3DTransformSetIdentity);
BUILTIN_ROUTINE(F_D3DTransformSetTranslation);
BUILTIN_ROUTINE(F_D3DTransformSetScaling);
BUILTIN_ROUTINE(F_D3DTransformSetRotationX);
BUILTIN_ROUTINE(F_D3DTransformSetRotationY);
BUILTIN_ROUTINE(F_D3DTransformSetRotationZ);
BUILTIN_ROUTINE(F_D3DTransformSetRotationAxis);
BUILTIN_ROUTINE(F_D3DTransformAddTranslation);
BUILTIN_ROUTINE(F_D3DTransformAddScaling);
BUILTIN_ROUTINE(F_D3DTransformAddRotationX);
BUILTIN_ROUTINE(F_D3DTransformAddRotationY);
BUILTIN_ROUTINE(F_D3DTransformAddRotationZ);
BUILTIN_ROUTINE(F_D3DTransformAddRotationAxis);
BUILTIN_ROUTINE(F_D3DTransformStackClear);
BUILTIN_ROUTINE(F_D3DTransformStackEmpty);
BUILTIN_ROUTINE(F_D3DTransformStackPush);
BUILTIN_ROUTINE(F_D3DTransformStackPop);
BUILTIN_ROUTINE(F_D3DTransformStackTop);
BUILTIN_ROUTINE(F_D3DTransformStackDiscard);
BUILTIN_ROUTINE(F_D3DTransformVertex);

// Legacy 3-D models and lights (Function_3D_Model.cpp).
BUILTIN_ROUTINE(F_D3DModelCreate);
BUILTIN_ROUTINE(F_D3DModelDestroy);
BUILTIN_ROUTINE(F_D3DModelClear);
BUILTIN_ROUTINE(F_D3DModelLoad);
BUILTIN_ROUTINE(F_D3DModelLoadBuffer);
BUILTIN_ROUTINE(F_D3DModelSave);
BUILTIN_ROUTINE(F_D3DModelSaveBuffer);
BUILTIN_ROUTINE(F_D3DModelDraw);
BUILTIN_ROUTINE(F_D3DModelPrimitiveBegin);
BUILTIN_ROUTINE(F_D3DModelPrimitiveEnd);
BUILTIN_ROUTINE(F_D3DModelVertex);
BUILTIN_ROUTINE(F_D3DModelVertexColour);
BUILTIN_ROUTINE(F_D3DModelVertexTexture);
BUILTIN_ROUTINE(F_D3DModelVertexTextureColour);
BUILTIN_ROUTINE(F_D3DModelVertexNormal);
BUILTIN_ROUTINE(F_D3DModelVertexNormalColour);
BUILTIN_ROUTINE(F_D3DModelVertexNormalTexture);
BUILTIN_ROUTINE(F_D3DModelVertexNormalTextureColour);
BUILTIN_ROUTINE(F_D3DModelBlock);
BUILTIN_ROUTINE(F_D3DModelCylinder);
BUILTIN_ROUTINE(F_D3DModelCone);
BUILTIN_ROUTINE(F_D3DModelEllipsoid);
BUILTIN_ROUTINE(F_D3DModelWall);
BUILTIN_ROUTINE(F_D3DModelFloor);
BUILTIN_ROUTINE(F_LightDefineAmbient);
BUILTIN_ROUTINE(F_LightDefineDirection);
BUILTIN_ROUTINE(F_LightDefinePoint);
BUILTIN_ROUTINE(F_LightEnable);
BUILTIN_ROUTINE(F_SetLighting);
BUILTIN_ROUTINE(F_LightGetAmbient);
BUILTIN_ROUTINE(F_LightGet);
BUILTIN_ROUTINE(F_GetLighting);
