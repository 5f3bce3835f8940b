#pragma once
// The routines of the game family's rows and the helpers its sources share. Only the family's
// own sources include this header; Function_Game.cpp registers the rows.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

namespace Function_Game
{
constexpr int32_t kSelf = -1;
constexpr int32_t kOther = -2;
constexpr int32_t kAll = -3;
constexpr int32_t kNoone = -4;
constexpr int32_t kFirstInstanceId = 100000;

// Results (the old content released; numbers and bools through ReplaceReal and ReplaceBool).
// An instance result: its id, or `none` without one; in a project whose scripts take
// instances as objects, the instance itself (a null object without one).
void SetInstanceResult(RValue& result, CInstance* instance, double none);
// The id of a found instance, or -4 (the queries never return objects).
void SetFoundResult(RValue& result, CInstance* instance);
} // namespace Function_Game

class CDS_List;
// Appends the ids of the instances a query found (pointer values in `found`) to `destination`
// as reals: in the order found, or, when `ordered`, by the squared distance (single precision)
// of each instance's position to (x, y), stable, a distance that is not a number last.
void AppendCollisionResults(CDS_List& found, CDS_List* destination, float x, float y, bool ordered);

// A row's signature; a routine uses the parameters it needs.
#define GAME_ROUTINE(name)                                                                                   \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Instances.
GAME_ROUTINE(F_InstanceCreate);
GAME_ROUTINE(F_InstanceCreateDepth);
GAME_ROUTINE(F_InstanceCreateLayer);
GAME_ROUTINE(F_InstanceCopy);
GAME_ROUTINE(F_InstanceChange);
GAME_ROUTINE(F_InstanceDestroy);
GAME_ROUTINE(F_InstanceExists);
GAME_ROUTINE(F_InstanceNumber);
GAME_ROUTINE(F_InstanceFind);
GAME_ROUTINE(F_InstanceIdGet);
GAME_ROUTINE(F_PositionDestroy);
GAME_ROUTINE(F_PositionChange);

// Activation.
GAME_ROUTINE(F_InstanceDeactivateAll);
GAME_ROUTINE(F_InstanceDeactivateObject);
GAME_ROUTINE(F_InstanceDeactivateRegion);
GAME_ROUTINE(F_InstanceActivateAll);
GAME_ROUTINE(F_InstanceActivateObject);
GAME_ROUTINE(F_InstanceActivateRegion);
GAME_ROUTINE(F_InstanceDeactivateRegionSpecial);

// Collision and proximity.
GAME_ROUTINE(F_PlaceFree);
GAME_ROUTINE(F_PlaceEmpty);
GAME_ROUTINE(F_PlaceMeeting);
GAME_ROUTINE(F_PositionEmpty);
GAME_ROUTINE(F_PositionMeeting);
GAME_ROUTINE(F_CollisionPoint);
GAME_ROUTINE(F_CollisionPointList);
GAME_ROUTINE(F_CollisionRectangle);
GAME_ROUTINE(F_CollisionRectangleList);
GAME_ROUTINE(F_CollisionCircle);
GAME_ROUTINE(F_CollisionCircleList);
GAME_ROUTINE(F_CollisionEllipse);
GAME_ROUTINE(F_CollisionEllipseList);
GAME_ROUTINE(F_CollisionLine);
GAME_ROUTINE(F_CollisionLineList);
GAME_ROUTINE(F_InstancePosition);
GAME_ROUTINE(F_InstancePositionList);
GAME_ROUTINE(F_InstanceNearest);
GAME_ROUTINE(F_InstanceFurthest);
GAME_ROUTINE(F_InstancePlace);
GAME_ROUTINE(F_InstancePlaceList);
GAME_ROUTINE(F_DistanceToPoint);
GAME_ROUTINE(F_DistanceToObject);

// Motion.
GAME_ROUTINE(F_MotionSet);
GAME_ROUTINE(F_MotionAdd);
GAME_ROUTINE(F_MoveRandom);
GAME_ROUTINE(F_PlaceSnapped);
GAME_ROUTINE(F_MoveSnap);
GAME_ROUTINE(F_MoveTowardsPoint);
GAME_ROUTINE(F_MoveBounceSolid);
GAME_ROUTINE(F_MoveBounceAll);
GAME_ROUTINE(F_MoveContactSolid);
GAME_ROUTINE(F_MoveContactAll);
GAME_ROUTINE(F_MoveOutsideSolid);
GAME_ROUTINE(F_MoveOutsideAll);
GAME_ROUTINE(F_MoveWrap);
GAME_ROUTINE(F_PathStart);
GAME_ROUTINE(F_PathEnd);

// Motion planning (Function_Game_Planning.cpp).
GAME_ROUTINE(F_MpLinearStep);
GAME_ROUTINE(F_MpLinearPath);
GAME_ROUTINE(F_MpLinearStepObject);
GAME_ROUTINE(F_MpLinearPathObject);
GAME_ROUTINE(F_MpPotentialSettings);
GAME_ROUTINE(F_MpPotentialStep);
GAME_ROUTINE(F_MpPotentialPath);
GAME_ROUTINE(F_MpPotentialStepObject);
GAME_ROUTINE(F_MpPotentialPathObject);
GAME_ROUTINE(F_MpGridCreate);
GAME_ROUTINE(F_MpGridDestroy);
GAME_ROUTINE(F_MpGridClearAll);
GAME_ROUTINE(F_MpGridClearCell);
GAME_ROUTINE(F_MpGridClearRectangle);
GAME_ROUTINE(F_MpGridAddCell);
GAME_ROUTINE(F_MpGridGetCell);
GAME_ROUTINE(F_MpGridAddRectangle);
GAME_ROUTINE(F_MpGridAddInstances);
GAME_ROUTINE(F_MpGridPath);
GAME_ROUTINE(F_MpGridDraw);
GAME_ROUTINE(F_MpGrid_to_DSGrid);

// Rooms and the game.
GAME_ROUTINE(F_RoomGoto);
GAME_ROUTINE(F_RoomGotoPrevious);
GAME_ROUTINE(F_RoomGotoNext);
GAME_ROUTINE(F_RoomPrevious);
GAME_ROUTINE(F_RoomNext);
GAME_ROUTINE(F_RoomRestart);
GAME_ROUTINE(F_GameEnd);
GAME_ROUTINE(F_GameRestart);
GAME_ROUTINE(F_GameSave);
GAME_ROUTINE(F_GameLoad);
GAME_ROUTINE(F_GameSaveBuffer);
GAME_ROUTINE(F_GameLoadBuffer);
GAME_ROUTINE(F_TransitionDefine);
GAME_ROUTINE(F_TransitionExists);
GAME_ROUTINE(F_Sleep);

// Geometry.
GAME_ROUTINE(F_Point_In_Rectangle);
GAME_ROUTINE(F_Point_In_Triangle);
GAME_ROUTINE(F_Point_In_Circle);
GAME_ROUTINE(F_Rectangle_In_Rectangle);
GAME_ROUTINE(F_Rectangle_In_Triangle);
GAME_ROUTINE(F_Rectangle_In_Circle);
