#pragma once
// Shared by the 3-D family's sources: the result and argument helpers and every routine the
// three row tables name.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"

struct RefDynamicArrayOfRValue;

namespace F3D
{
inline void SetReal(RValue& result, double value)
{
    FREE_RValue(&result);
    result.kind = VALUE_REAL;
    result.val = value;
}

// Raises `text` unless argc is `expected`.
inline void CheckCount(int argc, int expected, const char* text)
{
    if (argc != expected) QXError("%s", text);
}

// The array argument `index` holds, or null when it is not an array (or not given).
RefDynamicArrayOfRValue* ArrayArgument(int argc, const RValue* args, int index);
int32_t ArrayLength(const RefDynamicArrayOfRValue* array);
// The items of an array, for the typed readers.
const RValue* ArrayItems(const RefDynamicArrayOfRValue* array);

// Arguments first..first + N - 1 as floats.
template <int N> struct Floats
{
    float v[N];
    Floats(const ArgumentView& arguments, int first)
    {
        for (int i = 0; i < N; ++i)
            v[i] = arguments.Float(first + i);
    }
    float operator[](int i) const { return v[i]; }
};

// A float state word: the float's bits; and back.
uint32_t FloatBits(float value);
float BitsFloat(uint32_t bits);
} // namespace F3D

#define F3D_ROUTINE(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

class CInstance;

// GPU render state (Function_3D_State.cpp).
F3D_ROUTINE(F_GPUSetBlendEnable);
F3D_ROUTINE(F_GPUSetZTestEnable);
F3D_ROUTINE(F_GPUSetZFunc);
F3D_ROUTINE(F_GPUSetZWriteEnable);
F3D_ROUTINE(F_GPUSetFog);
F3D_ROUTINE(F_GPUSetCullMode);
F3D_ROUTINE(F_GPUSetBlendMode);
F3D_ROUTINE(F_GPUSetBlendModeExt);
F3D_ROUTINE(F_GPUSetBlendModeExtSepAlpha);
F3D_ROUTINE(F_GPUSetColourWriteEnable);
F3D_ROUTINE(F_GPUSetAlphaTestEnable);
F3D_ROUTINE(F_GPUSetAlphaTestRef);
F3D_ROUTINE(F_GPUGetBlendEnable);
F3D_ROUTINE(F_GPUGetZTestEnable);
F3D_ROUTINE(F_GPUGetZFunc);
F3D_ROUTINE(F_GPUGetZWriteEnable);
F3D_ROUTINE(F_GPUGetFog);
F3D_ROUTINE(F_GPUGetCullMode);
F3D_ROUTINE(F_GPUGetBlendMode);
F3D_ROUTINE(F_GPUGetBlendModeExt);
F3D_ROUTINE(F_GPUGetBlendModeExtSepAlpha);
F3D_ROUTINE(F_GPUGetBlendModeSrc);
F3D_ROUTINE(F_GPUGetBlendModeDest);
F3D_ROUTINE(F_GPUGetBlendModeSrcAlpha);
F3D_ROUTINE(F_GPUGetBlendModeDestAlpha);
F3D_ROUTINE(F_GPUGetColourWriteEnable);
F3D_ROUTINE(F_GPUGetAlphaTestEnable);
F3D_ROUTINE(F_GPUGetAlphaTestRef);
F3D_ROUTINE(F_GPUPushState);
F3D_ROUTINE(F_GPUPopState);
F3D_ROUTINE(F_DrawEnableAlphaBlend);
F3D_ROUTINE(F_DrawFlush);
F3D_ROUTINE(F_DrawTextureFlush);

// GPU sampler state and state maps (Function_3D_Sampler.cpp).
F3D_ROUTINE(F_GPUSetTexFilter);
F3D_ROUTINE(F_GPUSetTexFilterExt);
F3D_ROUTINE(F_GPUSetTexRepeat);
F3D_ROUTINE(F_GPUSetTexRepeatExt);
F3D_ROUTINE(F_GPUSetTexMipFilter);
F3D_ROUTINE(F_GPUSetTexMipFilterExt);
F3D_ROUTINE(F_GPUSetTexMipBias);
F3D_ROUTINE(F_GPUSetTexMipBiasExt);
F3D_ROUTINE(F_GPUSetTexMinMip);
F3D_ROUTINE(F_GPUSetTexMinMipExt);
F3D_ROUTINE(F_GPUSetTexMaxMip);
F3D_ROUTINE(F_GPUSetTexMaxMipExt);
F3D_ROUTINE(F_GPUSetTexMaxAniso);
F3D_ROUTINE(F_GPUSetTexMaxAnisoExt);
F3D_ROUTINE(F_GPUSetTexMipEnable);
F3D_ROUTINE(F_GPUSetTexMipEnableExt);
F3D_ROUTINE(F_GPUGetTexFilter);
F3D_ROUTINE(F_GPUGetTexFilterExt);
F3D_ROUTINE(F_GPUGetTexRepeat);
F3D_ROUTINE(F_GPUGetTexRepeatExt);
F3D_ROUTINE(F_GPUGetTexMipFilter);
F3D_ROUTINE(F_GPUGetTexMipFilterExt);
F3D_ROUTINE(F_GPUGetTexMipBias);
F3D_ROUTINE(F_GPUGetTexMipBiasExt);
F3D_ROUTINE(F_GPUGetTexMinMip);
F3D_ROUTINE(F_GPUGetTexMinMipExt);
F3D_ROUTINE(F_GPUGetTexMaxMip);
F3D_ROUTINE(F_GPUGetTexMaxMipExt);
F3D_ROUTINE(F_GPUGetTexMaxAniso);
F3D_ROUTINE(F_GPUGetTexMaxAnisoExt);
F3D_ROUTINE(F_GPUGetTexMipEnable);
F3D_ROUTINE(F_GPUGetTexMipEnableExt);
F3D_ROUTINE(F_GPUGetState);
F3D_ROUTINE(F_GPUSetState);

// Matrices, the matrix stack and frustum tests (Function_3D_Matrix.cpp).
F3D_ROUTINE(F_MatrixGet);
F3D_ROUTINE(F_MatrixSet);
F3D_ROUTINE(F_MatrixBuildIdentity);
F3D_ROUTINE(F_MatrixBuild);
F3D_ROUTINE(F_MatrixBuildLookAt);
F3D_ROUTINE(F_MatrixBuildProjectionOrtho);
F3D_ROUTINE(F_MatrixBuildProjectionPerspective);
F3D_ROUTINE(F_MatrixBuildProjectionPerspectiveFov);
F3D_ROUTINE(F_MatrixMultiply);
F3D_ROUTINE(F_MatrixTransformVertex);
F3D_ROUTINE(F_FrustumBuild);
F3D_ROUTINE(F_FrustumTestSphere);
F3D_ROUTINE(F_MatrixStackPush);
F3D_ROUTINE(F_MatrixStackPop);
F3D_ROUTINE(F_MatrixStackSet);
F3D_ROUTINE(F_MatrixStackClear);
F3D_ROUTINE(F_MatrixStackTop);
F3D_ROUTINE(F_MatrixStackIsEmpty);
// The base of the script matrix stack becomes the identity.
void MatrixStack_SetBaseIdentity();

// Legacy 3-D drawing (Function_3D_Legacy.cpp).
F3D_ROUTINE(F_D3DStart);
F3D_ROUTINE(F_D3DEnd);
F3D_ROUTINE(F_D3DSetPerspective);
F3D_ROUTINE(F_D3DSetHidden);
F3D_ROUTINE(F_D3DSetDepth);
F3D_ROUTINE(F_D3DSetShading);
F3D_ROUTINE(F_D3DSetFog);
F3D_ROUTINE(F_D3DSetCulling);
F3D_ROUTINE(F_D3DSetZWriteEnable);
F3D_ROUTINE(F_D3DPrimitiveBegin);
F3D_ROUTINE(F_D3DPrimitiveBeginTexture);
F3D_ROUTINE(F_D3DPrimitiveEnd);
F3D_ROUTINE(F_D3DVertex);
F3D_ROUTINE(F_D3DVertexColour);
F3D_ROUTINE(F_D3DVertexTexture);
F3D_ROUTINE(F_D3DVertexTextureColour);
F3D_ROUTINE(F_D3DVertexNormal);
F3D_ROUTINE(F_D3DVertexNormalColour);
F3D_ROUTINE(F_D3DVertexNormalTexture);
F3D_ROUTINE(F_D3DVertexNormalTextureColour);
F3D_ROUTINE(F_D3DDrawBlock);
F3D_ROUTINE(F_D3DDrawCylinder);
F3D_ROUTINE(F_D3DDrawCone);
F3D_ROUTINE(F_D3DDrawEllipsoid);
F3D_ROUTINE(F_D3DDrawWall);
F3D_ROUTINE(F_D3DDrawFloor);
F3D_ROUTINE(F_D3DSetProjection);
F3D_ROUTINE(F_D3DSetProjectionExt);
F3D_ROUTINE(F_D3DSetProjectionOrtho);
F3D_ROUTINE(F_D3DSetProjectionPerspective);
F3D_ROUTINE(F_D3DTransformSetIdentity);
F3D_ROUTINE(F_D3DTransformSetTranslation);
F3D_ROUTINE(F_D3DTransformSetScaling);
F3D_ROUTINE(F_D3DTransformSetRotationX);
F3D_ROUTINE(F_D3DTransformSetRotationY);
F3D_ROUTINE(F_D3DTransformSetRotationZ);
F3D_ROUTINE(F_D3DTransformSetRotationAxis);
F3D_ROUTINE(F_D3DTransformAddTranslation);
F3D_ROUTINE(F_D3DTransformAddScaling);
F3D_ROUTINE(F_D3DTransformAddRotationX);
F3D_ROUTINE(F_D3DTransformAddRotationY);
F3D_ROUTINE(F_D3DTransformAddRotationZ);
F3D_ROUTINE(F_D3DTransformAddRotationAxis);
F3D_ROUTINE(F_D3DTransformStackClear);
F3D_ROUTINE(F_D3DTransformStackEmpty);
F3D_ROUTINE(F_D3DTransformStackPush);
F3D_ROUTINE(F_D3DTransformStackPop);
F3D_ROUTINE(F_D3DTransformStackTop);
F3D_ROUTINE(F_D3DTransformStackDiscard);
F3D_ROUTINE(F_D3DTransformVertex);

// Legacy 3-D models and lights (Function_3D_Model.cpp).
F3D_ROUTINE(F_D3DModelCreate);
F3D_ROUTINE(F_D3DModelDestroy);
F3D_ROUTINE(F_D3DModelClear);
F3D_ROUTINE(F_D3DModelLoad);
F3D_ROUTINE(F_D3DModelLoadBuffer);
F3D_ROUTINE(F_D3DModelSave);
F3D_ROUTINE(F_D3DModelSaveBuffer);
F3D_ROUTINE(F_D3DModelDraw);
F3D_ROUTINE(F_D3DModelPrimitiveBegin);
F3D_ROUTINE(F_D3DModelPrimitiveEnd);
F3D_ROUTINE(F_D3DModelVertex);
F3D_ROUTINE(F_D3DModelVertexColour);
F3D_ROUTINE(F_D3DModelVertexTexture);
F3D_ROUTINE(F_D3DModelVertexTextureColour);
F3D_ROUTINE(F_D3DModelVertexNormal);
F3D_ROUTINE(F_D3DModelVertexNormalColour);
F3D_ROUTINE(F_D3DModelVertexNormalTexture);
F3D_ROUTINE(F_D3DModelVertexNormalTextureColour);
F3D_ROUTINE(F_D3DModelBlock);
F3D_ROUTINE(F_D3DModelCylinder);
F3D_ROUTINE(F_D3DModelCone);
F3D_ROUTINE(F_D3DModelEllipsoid);
F3D_ROUTINE(F_D3DModelWall);
F3D_ROUTINE(F_D3DModelFloor);
F3D_ROUTINE(F_LightDefineAmbient);
F3D_ROUTINE(F_LightDefineDirection);
F3D_ROUTINE(F_LightDefinePoint);
F3D_ROUTINE(F_LightEnable);
F3D_ROUTINE(F_SetLighting);
F3D_ROUTINE(F_LightGetAmbient);
F3D_ROUTINE(F_LightGet);
F3D_ROUTINE(F_GetLighting);

#undef F3D_ROUTINE
