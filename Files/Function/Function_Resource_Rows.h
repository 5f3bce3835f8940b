#pragma once
// The routines of the resource family's rows and the helpers its sources share. Only the
// family's own sources include this header; Function_Resource.cpp registers the rows.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

namespace Function_Resource
{
// The result becomes a new string holding a copy of `text` (old content released).
void SetText(RValue& result, const char* text);
} // namespace Function_Resource

// A row's signature; a routine uses the parameters it needs.
#define RESOURCE_ROUTINE(name)                                                                               \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The lookup.
RESOURCE_ROUTINE(F_AssetGetIndex);
RESOURCE_ROUTINE(F_AssetGetType);
// The sprite and background rows this platform lacks: one debug-console line, result -1.
RESOURCE_ROUTINE(F_ResourceUnsupported);

// Object types (Function_Object.cpp).
RESOURCE_ROUTINE(F_ObjectExists);
RESOURCE_ROUTINE(F_ObjectGetName);
RESOURCE_ROUTINE(F_ObjectGetSprite);
RESOURCE_ROUTINE(F_ObjectGetSolid);
RESOURCE_ROUTINE(F_ObjectGetVisible);
RESOURCE_ROUTINE(F_ObjectGetPersistent);
RESOURCE_ROUTINE(F_ObjectGetDepth);
RESOURCE_ROUTINE(F_ObjectGetMask);
RESOURCE_ROUTINE(F_ObjectGetParent);
RESOURCE_ROUTINE(F_ObjectGetPhysics);
RESOURCE_ROUTINE(F_ObjectIsAncestor);
RESOURCE_ROUTINE(F_ObjectSetSprite);
RESOURCE_ROUTINE(F_ObjectSetMask);
RESOURCE_ROUTINE(F_ObjectSetDepth);
RESOURCE_ROUTINE(F_ObjectSetSolid);
RESOURCE_ROUTINE(F_ObjectSetVisible);
RESOURCE_ROUTINE(F_ObjectSetPersistent);
RESOURCE_ROUTINE(F_ObjectSetCollisions);
RESOURCE_ROUTINE(F_ObjectSetParent);
RESOURCE_ROUTINE(F_ObjectAdd);
RESOURCE_ROUTINE(F_ObjectDelete);
RESOURCE_ROUTINE(F_ObjectEventClear);
RESOURCE_ROUTINE(F_ObjectEventAdd);

// Scripts (Function_Script.cpp).
RESOURCE_ROUTINE(F_ScriptExists);
RESOURCE_ROUTINE(F_ScriptGetName);
RESOURCE_ROUTINE(F_ScriptGetText);
RESOURCE_ROUTINE(F_ScriptExecute);

// Sprites (Function_Resource_Sprite.cpp).
RESOURCE_ROUTINE(F_SpriteExists);
RESOURCE_ROUTINE(F_SpriteGetName);
RESOURCE_ROUTINE(F_SpriteGetNumber);
RESOURCE_ROUTINE(F_SpriteGetWidth);
RESOURCE_ROUTINE(F_SpriteGetHeight);
RESOURCE_ROUTINE(F_SpriteGetXOffset);
RESOURCE_ROUTINE(F_SpriteGetYOffset);
RESOURCE_ROUTINE(F_SpriteGetBBoxMode);
RESOURCE_ROUTINE(F_SpriteGetBBoxLeft);
RESOURCE_ROUTINE(F_SpriteGetBBoxTop);
RESOURCE_ROUTINE(F_SpriteGetBBoxRight);
RESOURCE_ROUTINE(F_SpriteGetBBoxBottom);
RESOURCE_ROUTINE(F_SpriteGetTransparent);
RESOURCE_ROUTINE(F_SpriteGetSmooth);
RESOURCE_ROUTINE(F_SpriteGetPreload);
RESOURCE_ROUTINE(F_SpriteGetPrecise);
RESOURCE_ROUTINE(F_SpriteSetOffset);
RESOURCE_ROUTINE(F_SpriteSetBBoxMode);
RESOURCE_ROUTINE(F_SpriteSetBBox);
RESOURCE_ROUTINE(F_SpriteSetPrecise);
RESOURCE_ROUTINE(F_SpriteSetAlphaFromSprite);
RESOURCE_ROUTINE(F_SpriteCollisionMask);
RESOURCE_ROUTINE(F_SpriteClearResult);
RESOURCE_ROUTINE(F_SpriteSetSpeed);
RESOURCE_ROUTINE(F_SpriteGetSpeedType);
RESOURCE_ROUTINE(F_SpriteGetSpeed);
RESOURCE_ROUTINE(F_SpriteAdd);
RESOURCE_ROUTINE(F_SpriteReplace);
RESOURCE_ROUTINE(F_SpriteAddAlpha);
RESOURCE_ROUTINE(F_SpriteReplaceAlpha);
RESOURCE_ROUTINE(F_SpriteCreateFromScreen);
RESOURCE_ROUTINE(F_SpriteCreateFromSurface);
RESOURCE_ROUTINE(F_SpriteAddFromScreen);
RESOURCE_ROUTINE(F_SpriteAddFromSurface);
RESOURCE_ROUTINE(F_SpriteDuplicate);
RESOURCE_ROUTINE(F_SpriteAssign);
RESOURCE_ROUTINE(F_SpriteMerge);
RESOURCE_ROUTINE(F_SpriteDelete);
RESOURCE_ROUTINE(F_SpriteSave);
RESOURCE_ROUTINE(F_SpriteSaveStrip);

// Texture prefetch and flush, residency, texture groups (Function_Resource_Texture.cpp).
RESOURCE_ROUTINE(F_SpritePrefetch);
RESOURCE_ROUTINE(F_SpriteFlush);
RESOURCE_ROUTINE(F_SpritePrefetchMulti);
RESOURCE_ROUTINE(F_SpriteFlushMulti);
RESOURCE_ROUTINE(F_BackgroundPrefetch);
RESOURCE_ROUTINE(F_BackgroundFlush);
RESOURCE_ROUTINE(F_BackgroundPrefetchMulti);
RESOURCE_ROUTINE(F_BackgroundFlushMulti);
RESOURCE_ROUTINE(F_TextureIsReady);
RESOURCE_ROUTINE(F_TexturePrefetch);
RESOURCE_ROUTINE(F_TextureFlush);
RESOURCE_ROUTINE(F_TextureGroupGetTextures);
RESOURCE_ROUTINE(F_TextureGroupGetSprites);
RESOURCE_ROUTINE(F_TextureGroupGetFonts);
RESOURCE_ROUTINE(F_TextureGroupGetTilesets);
RESOURCE_ROUTINE(F_TextureDebugMessages);

// Backgrounds (Function_Resource_Background.cpp; the name query is F_BackgroundGetName of
// Background_Functions.h).
RESOURCE_ROUTINE(F_BackgroundExists);
RESOURCE_ROUTINE(F_BackgroundGetWidth);
RESOURCE_ROUTINE(F_BackgroundGetHeight);
RESOURCE_ROUTINE(F_BackgroundGetTransparent);
RESOURCE_ROUTINE(F_BackgroundGetSmooth);
RESOURCE_ROUTINE(F_BackgroundGetPreload);
RESOURCE_ROUTINE(F_BackgroundSetAlphaFromBackground);
RESOURCE_ROUTINE(F_BackgroundCreateColor);
RESOURCE_ROUTINE(F_BackgroundCreateGradient);
RESOURCE_ROUTINE(F_BackgroundCreateFromScreen);
RESOURCE_ROUTINE(F_BackgroundCreateFromSurface);
RESOURCE_ROUTINE(F_BackgroundAdd);
RESOURCE_ROUTINE(F_BackgroundAddAlpha);
RESOURCE_ROUTINE(F_BackgroundReplace);
RESOURCE_ROUTINE(F_BackgroundReplaceAlpha);
RESOURCE_ROUTINE(F_BackgroundDelete);
RESOURCE_ROUTINE(F_BackgroundDuplicate);
RESOURCE_ROUTINE(F_BackgroundAssign);
RESOURCE_ROUTINE(F_BackgroundSave);

// Fonts (Function_Resource_Font.cpp).
RESOURCE_ROUTINE(F_FontExists);
RESOURCE_ROUTINE(F_FontGetName);
RESOURCE_ROUTINE(F_FontGetFontName);
RESOURCE_ROUTINE(F_FontGetSize);
RESOURCE_ROUTINE(F_FontGetBold);
RESOURCE_ROUTINE(F_FontGetItalic);
RESOURCE_ROUTINE(F_FontGetFirst);
RESOURCE_ROUTINE(F_FontGetLast);
RESOURCE_ROUTINE(F_FontAdd);
RESOURCE_ROUTINE(F_FontAddSprite);
RESOURCE_ROUTINE(F_FontAddSpriteExt);
RESOURCE_ROUTINE(F_FontReplaceSprite);
RESOURCE_ROUTINE(F_FontReplaceSpriteExt);
RESOURCE_ROUTINE(F_FontDelete);
RESOURCE_ROUTINE(F_FontAddEnableAA);
RESOURCE_ROUTINE(F_FontAddGetEnableAA);
RESOURCE_ROUTINE(F_FontSetDynamicTextureSize);
RESOURCE_ROUTINE(F_FontGetDynamicTextureSize);
RESOURCE_ROUTINE(F_FontSetCacheSize);

// Sound assets (Function_Sound_Asset.cpp).
RESOURCE_ROUTINE(F_SoundExists);
RESOURCE_ROUTINE(F_SoundGetName);
RESOURCE_ROUTINE(F_SoundGetKind);
RESOURCE_ROUTINE(F_SoundGetPreload);
RESOURCE_ROUTINE(F_SoundDiscard);
RESOURCE_ROUTINE(F_SoundRestore);
RESOURCE_ROUTINE(F_SoundAdd);
RESOURCE_ROUTINE(F_SoundReplace);
RESOURCE_ROUTINE(F_SoundDelete);

// Timelines (Function_TimeLine.cpp).
RESOURCE_ROUTINE(F_TimeLineExists);
RESOURCE_ROUTINE(F_TimeLineGetName);
RESOURCE_ROUTINE(F_TimeLineAdd);
RESOURCE_ROUTINE(F_TimeLineDelete);
RESOURCE_ROUTINE(F_TimeLineClear);
RESOURCE_ROUTINE(F_TimeLineMomentClear);
RESOURCE_ROUTINE(F_TimeLineMomentAddScript);
RESOURCE_ROUTINE(F_TimeLineMomentAdd);
RESOURCE_ROUTINE(F_TimeLineSize);
RESOURCE_ROUTINE(F_TimeLineMaxMoment);

// Stored rooms (Function_Room.cpp).
RESOURCE_ROUTINE(F_RoomExists);
RESOURCE_ROUTINE(F_RoomGetName);
RESOURCE_ROUTINE(F_RoomSetWidth);
RESOURCE_ROUTINE(F_RoomSetHeight);
RESOURCE_ROUTINE(F_RoomSetCaption);
RESOURCE_ROUTINE(F_RoomSetPersistent);
RESOURCE_ROUTINE(F_RoomSetCode);
RESOURCE_ROUTINE(F_RoomSetBackgroundColor);
RESOURCE_ROUTINE(F_RoomSetBackground);
RESOURCE_ROUTINE(F_RoomSetView);
RESOURCE_ROUTINE(F_RoomSetViewport);
RESOURCE_ROUTINE(F_RoomGetViewport);
RESOURCE_ROUTINE(F_RoomSetViewEnabled);
RESOURCE_ROUTINE(F_RoomGetCamera);
RESOURCE_ROUTINE(F_RoomSetCamera);
RESOURCE_ROUTINE(F_RoomAdd);
RESOURCE_ROUTINE(F_RoomDuplicate);
RESOURCE_ROUTINE(F_RoomAssign);
RESOURCE_ROUTINE(F_RoomInstanceAdd);
RESOURCE_ROUTINE(F_RoomInstanceClear);
RESOURCE_ROUTINE(F_RoomTileAdd);
RESOURCE_ROUTINE(F_RoomTileAddExt);
RESOURCE_ROUTINE(F_RoomTileClear);

// Sequences and animation curves (Function_Resource_Sequence.cpp).
RESOURCE_ROUTINE(F_SequenceCreate);
RESOURCE_ROUTINE(F_SequenceGet);
RESOURCE_ROUTINE(F_SequenceExists);
RESOURCE_ROUTINE(F_SequenceDestroy);
RESOURCE_ROUTINE(F_SequenceLength);
RESOURCE_ROUTINE(F_SequenceFps);
RESOURCE_ROUTINE(F_SequenceLoopmode);
RESOURCE_ROUTINE(F_SequenceName);
RESOURCE_ROUTINE(F_SequenceGetLength);
RESOURCE_ROUTINE(F_SequenceGetFps);
RESOURCE_ROUTINE(F_SequenceGetLoopmode);
RESOURCE_ROUTINE(F_SequenceGetName);
RESOURCE_ROUTINE(F_SequenceGetTracks);
RESOURCE_ROUTINE(F_SequenceGetObjects);
RESOURCE_ROUTINE(F_SequenceTrackGetName);
RESOURCE_ROUTINE(F_SequenceTrackGetType);
RESOURCE_ROUTINE(F_SequenceTrackGetAnimCurves);
RESOURCE_ROUTINE(F_SequenceTrackGetNumKeyframes);
RESOURCE_ROUTINE(F_SequenceTrackGetKeyframe);
RESOURCE_ROUTINE(F_SequenceTrackGetTracks);
RESOURCE_ROUTINE(F_SequenceTrackNew);
RESOURCE_ROUTINE(F_SequenceKeyframeNew);
RESOURCE_ROUTINE(F_SequenceKeyframeDataNew);
RESOURCE_ROUTINE(F_SequenceInstanceOverrideObject);
RESOURCE_ROUTINE(F_AnimCurveCreate);
RESOURCE_ROUTINE(F_AnimCurveGet);
RESOURCE_ROUTINE(F_AnimCurveExists);
RESOURCE_ROUTINE(F_AnimCurveDestroy);
RESOURCE_ROUTINE(F_AnimCurveGetChannel);
RESOURCE_ROUTINE(F_AnimCurveChannelEvaluate);
RESOURCE_ROUTINE(F_AnimCurveChannelNew);
RESOURCE_ROUTINE(F_AnimCurvePointNew);

// Asset tags (Function_Tags.cpp).
RESOURCE_ROUTINE(F_TagGetAssetIds);
RESOURCE_ROUTINE(F_TagGetAssets);
RESOURCE_ROUTINE(F_AssetGetTags);
RESOURCE_ROUTINE(F_AssetAddTags);
RESOURCE_ROUTINE(F_AssetRemoveTags);
RESOURCE_ROUTINE(F_AssetHasTags);
RESOURCE_ROUTINE(F_AssetHasAnyTag);
RESOURCE_ROUTINE(F_AssetClearTags);
