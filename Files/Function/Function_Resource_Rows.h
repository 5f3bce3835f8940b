/*
 * Declares the routines behind the resource family's rows, in blocks that follow the sources
 * defining them, together with the one helper that turns text into a string result. A routine
 * receives a count and an array of arguments, reads them by position through an ArgumentView and
 * answers by replacing `result`. The declarations therefore show no argument list, and the
 * positions, optional arguments and failure answers must be read in each body. No state is held
 * here. A new routine needs a declaration, a body and a row in the table before a game can call it
 * by name.
 */
#pragma once
// The routines of the resource family's rows and the helpers its sources share. Only the
// family's own sources include this header; Function_Resource.cpp registers the rows.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

// The name alone is enough for declarations that use pointers or references to it. A source that
// looks inside an instance has to include the full class itself.
class CInstance;

namespace Function_Resource
{
// The result becomes a new string holding a copy of `text` (old content released).
void ReplaceText(RValue& result, const char* text);
} // namespace Function_Resource

// The lookup.
BUILTIN_ROUTINE(F_AssetGetIndex);
BUILTIN_ROUTINE(F_AssetGetType);
// The sprite and background rows this platform lacks: one debug-console line, result -1.
BUILTIN_ROUTINE(F_ResourceUnsupported);

// Object types (Function_Object.cpp).
BUILTIN_ROUTINE(F_ObjectExists);
BUILTIN_ROUTINE(F_ObjectGetName);
BUILTIN_ROUTINE(F_ObjectGetSprite);
BUILTIN_ROUTINE(F_ObjectGetSolid);
BUILTIN_ROUTINE(F_ObjectGetVisible);
BUILTIN_ROUTINE(F_ObjectGetPersistent);
BUILTIN_ROUTINE(F_ObjectGetDepth);
BUILTIN_ROUTINE(F_ObjectGetMask);
BUILTIN_ROUTINE(F_ObjectGetParent);
BUILTIN_ROUTINE(F_ObjectGetPhysics);
BUILTIN_ROUTINE(F_ObjectIsAncestor);
BUILTIN_ROUTINE(F_ObjectSetSprite);
BUILTIN_ROUTINE(F_ObjectSetMask);
BUILTIN_ROUTINE(F_ObjectSetDepth);
BUILTIN_ROUTINE(F_ObjectSetSolid);
BUILTIN_ROUTINE(F_ObjectSetVisible);
BUILTIN_ROUTINE(F_ObjectSetPersistent);
BUILTIN_ROUTINE(F_ObjectSetCollisions);
BUILTIN_ROUTINE(F_ObjectSetParent);
BUILTIN_ROUTINE(F_ObjectAdd);
BUILTIN_ROUTINE(F_ObjectDelete);
BUILTIN_ROUTINE(F_ObjectEventClear);
BUILTIN_ROUTINE(F_ObjectEventAdd);

// Scripts (Function_Script.cpp).
BUILTIN_ROUTINE(F_ScriptExists);
BUILTIN_ROUTINE(F_ScriptGetName);
BUILTIN_ROUTINE(F_ScriptGetText);
BUILTIN_ROUTINE(F_ScriptExecute);

// Sprites (Function_Resource_Sprite.cpp).
BUILTIN_ROUTINE(F_SpriteExists);
BUILTIN_ROUTINE(F_SpriteGetName);
BUILTIN_ROUTINE(F_SpriteGetNumber);
BUILTIN_ROUTINE(F_SpriteGetWidth);
BUILTIN_ROUTINE(F_SpriteGetHeight);
BUILTIN_ROUTINE(F_SpriteGetXOffset);
BUILTIN_ROUTINE(F_SpriteGetYOffset);
BUILTIN_ROUTINE(F_SpriteGetBBoxMode);
BUILTIN_ROUTINE(F_SpriteGetBBoxLeft);
BUILTIN_ROUTINE(F_SpriteGetBBoxTop);
BUILTIN_ROUTINE(F_SpriteGetBBoxRight);
BUILTIN_ROUTINE(F_SpriteGetBBoxBottom);
BUILTIN_ROUTINE(F_SpriteGetTransparent);
BUILTIN_ROUTINE(F_SpriteGetSmooth);
BUILTIN_ROUTINE(F_SpriteGetPreload);
BUILTIN_ROUTINE(F_SpriteGetPrecise);
BUILTIN_ROUTINE(F_SpriteSetOffset);
BUILTIN_ROUTINE(F_SpriteSetBBoxMode);
BUILTIN_ROUTINE(F_SpriteSetBBox);
BUILTIN_ROUTINE(F_SpriteSetPrecise);
BUILTIN_ROUTINE(F_SpriteSetAlphaFromSprite);
BUILTIN_ROUTINE(F_SpriteCollisionMask);
BUILTIN_ROUTINE(F_SpriteClearResult);
BUILTIN_ROUTINE(F_SpriteSetSpeed);
BUILTIN_ROUTINE(F_SpriteGetSpeedType);
BUILTIN_ROUTINE(F_SpriteGetSpeed);
BUILTIN_ROUTINE(F_SpriteAdd);
BUILTIN_ROUTINE(F_SpriteReplace);
BUILTIN_ROUTINE(F_SpriteAddAlpha);
BUILTIN_ROUTINE(F_SpriteReplaceAlpha);
BUILTIN_ROUTINE(F_SpriteCreateFromScreen);
BUILTIN_ROUTINE(F_SpriteCreateFromSurface);
BUILTIN_ROUTINE(F_SpriteAddFromScreen);
BUILTIN_ROUTINE(F_SpriteAddFromSurface);
BUILTIN_ROUTINE(F_SpriteDuplicate);
BUILTIN_ROUTINE(F_SpriteAssign);
BUILTIN_ROUTINE(F_SpriteMerge);
BUILTIN_ROUTINE(F_SpriteDelete);
BUILTIN_ROUTINE(F_SpriteSave);
// Rows that depend on the file version or layout still have their routines declared without any
// condition. The choice is made at run time while the rows are registered, so no routine may be
// compiled out for one generation of data files.
BUILTIN_ROUTINE(F_SpriteSaveStrip);

// Texture prefetch and flush, residency, texture groups (Function_Resource_Texture.cpp).
BUILTIN_ROUTINE(F_SpritePrefetch);
BUILTIN_ROUTINE(F_SpriteFlush);
BUILTIN_ROUTINE(F_SpritePrefetchMulti);
BUILTIN_ROUTINE(F_SpriteFlushMulti);
BUILTIN_ROUTINE(F_BackgroundPrefetch);
BUILTIN_ROUTINE(F_BackgroundFlush);
BUILTIN_ROUTINE(F_BackgroundPrefetchMulti);
BUILTIN_ROUTINE(F_BackgroundFlushMulti);
BUILTIN_ROUTINE(F_TextureIsReady);
BUILTIN_ROUTINE(F_TexturePrefetch);
BUILTIN_ROUTINE(F_TextureFlush);
BUILTIN_ROUTINE(F_TextureGroupGetTextures);
BUILTIN_ROUTINE(F_TextureGroupGetSprites);
BUILTIN_ROUTINE(F_TextureGroupGetFonts);
BUILTIN_ROUTINE(F_TextureGroupGetTilesets);
BUILTIN_ROUTINE(F_TextureDebugMessages);

// Backgrounds (Function_Resource_Background.cpp; the name query is F_BackgroundGetName of
// Background_Functions.h).
BUILTIN_ROUTINE(F_BackgroundExists);
// The five property queries from here to F_BackgroundGetPreload share one template and answer -1
// for a missing background, the flags included. A caller that treats any non-zero number as true
// has to ask F_BackgroundExists first.
BUILTIN_ROUTINE(F_BackgroundGetWidth);
BUILTIN_ROUTINE(F_BackgroundGetHeight);
BUILTIN_ROUTINE(F_BackgroundGetTransparent);
BUILTIN_ROUTINE(F_BackgroundGetSmooth);
BUILTIN_ROUTINE(F_BackgroundGetPreload);
// Argument 0 is the background changed and argument 1 the one its alpha comes from. If either is
// missing the call does nothing, raises no error and leaves the result alone.
BUILTIN_ROUTINE(F_BackgroundSetAlphaFromBackground);
// The new background is added before the size is checked, so an index comes back even when the
// size is refused and the background stays empty. A request of 0 by 16 is checked as 1 by 16.
// Argument 3, preload, counts as true when left out.
BUILTIN_ROUTINE(F_BackgroundCreateColor);
// Works like F_BackgroundCreateColor with a second colour and a kind, which moves the optional
// preload flag to argument 5.
BUILTIN_ROUTINE(F_BackgroundCreateGradient);
// The presence of argument 6 changes what argument 4 does. With six arguments and argument 4
// false, the grab's alpha is kept and preload is false; with seven, the alpha is not kept whatever
// argument 4 says, and argument 6 gives preload. An index is answered even if the grab returned
// nothing.
BUILTIN_ROUTINE(F_BackgroundCreateFromScreen);
// Unlike the screen version, both argument counts treat alpha alike: it is kept exactly when
// argument 5 is false. A missing argument 7 means preload is true, where the screen version's
// shorter form uses false.
BUILTIN_ROUTINE(F_BackgroundCreateFromSurface);
BUILTIN_ROUTINE(F_BackgroundAdd);
// Takes only the file and the preload flag, and reads the flag unconditionally: it has no default
// here, unlike argument 3 of F_BackgroundAdd.
BUILTIN_ROUTINE(F_BackgroundAddAlpha);
// The index comes first, so the file is argument 1 and the optional preload flag argument 4. An
// index that does not exist raises an error and leaves the result unwritten; the alpha
// replacement, the deletion and the duplication below follow the same rule.
BUILTIN_ROUTINE(F_BackgroundReplace);
BUILTIN_ROUTINE(F_BackgroundReplaceAlpha);
BUILTIN_ROUTINE(F_BackgroundDelete);
BUILTIN_ROUTINE(F_BackgroundDuplicate);
// The destination is argument 0 and the source argument 1. There is no check beforehand: the error
// is raised when Background_Assign reports false, and success writes no result.
BUILTIN_ROUTINE(F_BackgroundAssign);
// Failures come in two strengths. An empty file name or a missing background raises an error,
// while a background without valid bitmap data only prints a console line and writes no file.
BUILTIN_ROUTINE(F_BackgroundSave);

// Fonts (Function_Resource_Font.cpp).
BUILTIN_ROUTINE(F_FontExists);
BUILTIN_ROUTINE(F_FontGetName);
BUILTIN_ROUTINE(F_FontGetFontName);
BUILTIN_ROUTINE(F_FontGetSize);
BUILTIN_ROUTINE(F_FontGetBold);
BUILTIN_ROUTINE(F_FontGetItalic);
BUILTIN_ROUTINE(F_FontGetFirst);
BUILTIN_ROUTINE(F_FontGetLast);
BUILTIN_ROUTINE(F_FontAdd);
BUILTIN_ROUTINE(F_FontAddSprite);
BUILTIN_ROUTINE(F_FontAddSpriteExt);
BUILTIN_ROUTINE(F_FontReplaceSprite);
BUILTIN_ROUTINE(F_FontReplaceSpriteExt);
BUILTIN_ROUTINE(F_FontDelete);
// This setter and the texture size one only store a global, so a script must call them before the
// F_FontAdd they are meant for.
BUILTIN_ROUTINE(F_FontAddEnableAA);
BUILTIN_ROUTINE(F_FontAddGetEnableAA);
BUILTIN_ROUTINE(F_FontSetDynamicTextureSize);
BUILTIN_ROUTINE(F_FontGetDynamicTextureSize);
BUILTIN_ROUTINE(F_FontSetCacheSize);

// Sound assets (Function_Sound_Asset.cpp).
BUILTIN_ROUTINE(F_SoundExists);
BUILTIN_ROUTINE(F_SoundGetName);
BUILTIN_ROUTINE(F_SoundGetKind);
BUILTIN_ROUTINE(F_SoundGetPreload);
BUILTIN_ROUTINE(F_SoundDiscard);
BUILTIN_ROUTINE(F_SoundRestore);
BUILTIN_ROUTINE(F_SoundAdd);
BUILTIN_ROUTINE(F_SoundReplace);
BUILTIN_ROUTINE(F_SoundDelete);

// Timelines (Function_TimeLine.cpp).
BUILTIN_ROUTINE(F_TimeLineExists);
BUILTIN_ROUTINE(F_TimeLineGetName);
BUILTIN_ROUTINE(F_TimeLineAdd);
BUILTIN_ROUTINE(F_TimeLineDelete);
BUILTIN_ROUTINE(F_TimeLineClear);
BUILTIN_ROUTINE(F_TimeLineMomentClear);
BUILTIN_ROUTINE(F_TimeLineMomentAddScript);
BUILTIN_ROUTINE(F_TimeLineMomentAdd);
BUILTIN_ROUTINE(F_TimeLineSize);
BUILTIN_ROUTINE(F_TimeLineMaxMoment);

// Paths (Function_Path.cpp).
BUILTIN_ROUTINE(F_PathExists);
BUILTIN_ROUTINE(F_PathGetName);
BUILTIN_ROUTINE(F_PathGetLength);
BUILTIN_ROUTINE(F_PathGetKind);
BUILTIN_ROUTINE(F_PathGetClosed);
BUILTIN_ROUTINE(F_PathGetPrecision);
BUILTIN_ROUTINE(F_PathGetNumber);
BUILTIN_ROUTINE(F_PathGetPointX);
BUILTIN_ROUTINE(F_PathGetPointY);
BUILTIN_ROUTINE(F_PathGetPointSpeed);
BUILTIN_ROUTINE(F_PathGetX);
BUILTIN_ROUTINE(F_PathGetY);
BUILTIN_ROUTINE(F_PathGetSpeed);
BUILTIN_ROUTINE(F_PathSetKind);
BUILTIN_ROUTINE(F_PathSetClosed);
BUILTIN_ROUTINE(F_PathSetPrecision);
BUILTIN_ROUTINE(F_PathAdd);
BUILTIN_ROUTINE(F_PathDuplicate);
BUILTIN_ROUTINE(F_PathAssign);
BUILTIN_ROUTINE(F_PathAppend);
BUILTIN_ROUTINE(F_PathDelete);
BUILTIN_ROUTINE(F_PathAddPoint);
BUILTIN_ROUTINE(F_PathInsertPoint);
BUILTIN_ROUTINE(F_PathChangePoint);
BUILTIN_ROUTINE(F_PathDeletePoint);
BUILTIN_ROUTINE(F_PathClearPoints);
BUILTIN_ROUTINE(F_PathReverse);
BUILTIN_ROUTINE(F_PathMirror);
BUILTIN_ROUTINE(F_PathFlip);
BUILTIN_ROUTINE(F_PathRotate);
BUILTIN_ROUTINE(F_PathRescale);
BUILTIN_ROUTINE(F_PathShift);

// Stored rooms (Function_Room.cpp).
BUILTIN_ROUTINE(F_RoomExists);
BUILTIN_ROUTINE(F_RoomGetName);
BUILTIN_ROUTINE(F_RoomSetWidth);
BUILTIN_ROUTINE(F_RoomSetHeight);
BUILTIN_ROUTINE(F_RoomSetCaption);
BUILTIN_ROUTINE(F_RoomSetPersistent);
BUILTIN_ROUTINE(F_RoomSetCode);
BUILTIN_ROUTINE(F_RoomSetBackgroundColor);
BUILTIN_ROUTINE(F_RoomSetBackground);
BUILTIN_ROUTINE(F_RoomSetView);
BUILTIN_ROUTINE(F_RoomSetViewport);
BUILTIN_ROUTINE(F_RoomGetViewport);
BUILTIN_ROUTINE(F_RoomSetViewEnabled);
BUILTIN_ROUTINE(F_RoomGetCamera);
BUILTIN_ROUTINE(F_RoomSetCamera);
BUILTIN_ROUTINE(F_RoomAdd);
BUILTIN_ROUTINE(F_RoomDuplicate);
BUILTIN_ROUTINE(F_RoomAssign);
BUILTIN_ROUTINE(F_RoomInstanceAdd);
BUILTIN_ROUTINE(F_RoomInstanceClear);
BUILTIN_ROUTINE(F_RoomTileAdd);
BUILTIN_ROUTINE(F_RoomTileAddExt);
BUILTIN_ROUTINE(F_RoomTileClear);

// Sequences and animation curves (Function_Resource_Sequence.cpp).
BUILTIN_ROUTINE(F_SequenceCreate);
BUILTIN_ROUTINE(F_SequenceGet);
BUILTIN_ROUTINE(F_SequenceExists);
BUILTIN_ROUTINE(F_SequenceDestroy);
BUILTIN_ROUTINE(F_SequenceLength);
BUILTIN_ROUTINE(F_SequenceFps);
BUILTIN_ROUTINE(F_SequenceLoopmode);
BUILTIN_ROUTINE(F_SequenceName);
BUILTIN_ROUTINE(F_SequenceGetLength);
BUILTIN_ROUTINE(F_SequenceGetFps);
BUILTIN_ROUTINE(F_SequenceGetLoopmode);
BUILTIN_ROUTINE(F_SequenceGetName);
BUILTIN_ROUTINE(F_SequenceGetTracks);
BUILTIN_ROUTINE(F_SequenceGetObjects);
BUILTIN_ROUTINE(F_SequenceTrackGetName);
BUILTIN_ROUTINE(F_SequenceTrackGetType);
BUILTIN_ROUTINE(F_SequenceTrackGetAnimCurves);
BUILTIN_ROUTINE(F_SequenceTrackGetNumKeyframes);
BUILTIN_ROUTINE(F_SequenceTrackGetKeyframe);
BUILTIN_ROUTINE(F_SequenceTrackGetTracks);
BUILTIN_ROUTINE(F_SequenceTrackNew);
BUILTIN_ROUTINE(F_SequenceKeyframeNew);
BUILTIN_ROUTINE(F_SequenceKeyframeDataNew);
BUILTIN_ROUTINE(F_SequenceInstanceOverrideObject);
BUILTIN_ROUTINE(F_AnimCurveCreate);
BUILTIN_ROUTINE(F_AnimCurveGet);
BUILTIN_ROUTINE(F_AnimCurveExists);
BUILTIN_ROUTINE(F_AnimCurveDestroy);
BUILTIN_ROUTINE(F_AnimCurveGetChannel);
BUILTIN_ROUTINE(F_AnimCurveChannelEvaluate);
BUILTIN_ROUTINE(F_AnimCurveChannelNew);
BUILTIN_ROUTINE(F_AnimCurvePointNew);

// Asset tags (Function_Tags.cpp).
BUILTIN_ROUTINE(F_TagGetAssetIds);
BUILTIN_ROUTINE(F_TagGetAssets);
BUILTIN_ROUTINE(F_AssetGetTags);
BUILTIN_ROUTINE(F_AssetAddTags);
BUILTIN_ROUTINE(F_AssetRemoveTags);
BUILTIN_ROUTINE(F_AssetHasTags);
BUILTIN_ROUTINE(F_AssetHasAnyTag);
BUILTIN_ROUTINE(F_AssetClearTags);
