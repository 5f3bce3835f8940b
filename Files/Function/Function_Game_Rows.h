#pragma once
// The routines of the game family's rows and the helpers its sources share. Only the family's
// own sources include this header; Function_Game.cpp registers the rows.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Run/Run_Command.h"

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
void ReplaceInstanceResult(RValue& result, CInstance* instance, double none);
// The id of a found instance, or -4 (the queries never return objects).
void ReplaceFoundResult(RValue& result, CInstance* instance);
} // namespace Function_Game

class CDS_List;
// Appends the ids of the instances a query found to `destination` as reals: in the order found,
// or, when `ordered`, by the squared distance (single precision) of each instance's position to
// (x, y), stable, a distance that is not a number last.
void AppendCollisionResults(const InstanceList& found, CDS_List* destination, float x, float y, bool ordered);

// Instances.
BUILTIN_ROUTINE(F_InstanceCreate);
BUILTIN_ROUTINE(F_InstanceCreateDepth);
BUILTIN_ROUTINE(F_InstanceCreateLayer);
BUILTIN_ROUTINE(F_InstanceCopy);
BUILTIN_ROUTINE(F_InstanceChange);
BUILTIN_ROUTINE(F_InstanceDestroy);
BUILTIN_ROUTINE(F_InstanceExists);
BUILTIN_ROUTINE(F_InstanceNumber);
BUILTIN_ROUTINE(F_InstanceFind);
BUILTIN_ROUTINE(F_InstanceIdGet);
BUILTIN_ROUTINE(F_PositionDestroy);
BUILTIN_ROUTINE(F_PositionChange);

// Activation.
BUILTIN_ROUTINE(F_InstanceDeactivateAll);
BUILTIN_ROUTINE(F_InstanceDeactivateObject);
BUILTIN_ROUTINE(F_InstanceDeactivateRegion);
BUILTIN_ROUTINE(F_InstanceActivateAll);
BUILTIN_ROUTINE(F_InstanceActivateObject);
BUILTIN_ROUTINE(F_InstanceActivateRegion);
BUILTIN_ROUTINE(F_InstanceDeactivateRegionSpecial);

// Collision and proximity.
BUILTIN_ROUTINE(F_PlaceFree);
BUILTIN_ROUTINE(F_PlaceEmpty);
BUILTIN_ROUTINE(F_PlaceMeeting);
BUILTIN_ROUTINE(F_PositionEmpty);
BUILTIN_ROUTINE(F_PositionMeeting);
BUILTIN_ROUTINE(F_CollisionPoint);
BUILTIN_ROUTINE(F_CollisionPointList);
BUILTIN_ROUTINE(F_CollisionRectangle);
BUILTIN_ROUTINE(F_CollisionRectangleList);
BUILTIN_ROUTINE(F_CollisionCircle);
BUILTIN_ROUTINE(F_CollisionCircleList);
BUILTIN_ROUTINE(F_CollisionEllipse);
BUILTIN_ROUTINE(F_CollisionEllipseList);
BUILTIN_ROUTINE(F_CollisionLine);
BUILTIN_ROUTINE(F_CollisionLineList);
BUILTIN_ROUTINE(F_InstancePosition);
BUILTIN_ROUTINE(F_InstancePositionList);
BUILTIN_ROUTINE(F_InstanceNearest);
BUILTIN_ROUTINE(F_InstanceFurthest);
BUILTIN_ROUTINE(F_InstancePlace);
BUILTIN_ROUTINE(F_InstancePlaceList);
BUILTIN_ROUTINE(F_DistanceToPoint);
BUILTIN_ROUTINE(F_DistanceToObject);

// Motion.
BUILTIN_ROUTINE(F_MotionSet);
BUILTIN_ROUTINE(F_MotionAdd);
BUILTIN_ROUTINE(F_MoveRandom);
BUILTIN_ROUTINE(F_PlaceSnapped);
BUILTIN_ROUTINE(F_MoveSnap);
BUILTIN_ROUTINE(F_MoveTowardsPoint);
BUILTIN_ROUTINE(F_MoveBounceSolid);
BUILTIN_ROUTINE(F_MoveBounceAll);
BUILTIN_ROUTINE(F_MoveContactSolid);
BUILTIN_ROUTINE(F_MoveContactAll);
BUILTIN_ROUTINE(F_MoveOutsideSolid);
BUILTIN_ROUTINE(F_MoveOutsideAll);
BUILTIN_ROUTINE(F_MoveWrap);
BUILTIN_ROUTINE(F_PathStart);
BUILTIN_ROUTINE(F_PathEnd);

// Motion planning (Function_Game_Planning.cpp).
BUILTIN_ROUTINE(F_MpLinearStep);
BUILTIN_ROUTINE(F_MpLinearPath);
BUILTIN_ROUTINE(F_MpLinearStepObject);
BUILTIN_ROUTINE(F_MpLinearPathObject);
BUILTIN_ROUTINE(F_MpPotentialSettings);
BUILTIN_ROUTINE(F_MpPotentialStep);
BUILTIN_ROUTINE(F_MpPotentialPath);
BUILTIN_ROUTINE(F_MpPotentialStepObject);
BUILTIN_ROUTINE(F_MpPotentialPathObject);
BUILTIN_ROUTINE(F_MpGridCreate);
BUILTIN_ROUTINE(F_MpGridDestroy);
BUILTIN_ROUTINE(F_MpGridClearAll);
BUILTIN_ROUTINE(F_MpGridClearCell);
BUILTIN_ROUTINE(F_MpGridClearRectangle);
BUILTIN_ROUTINE(F_MpGridAddCell);
BUILTIN_ROUTINE(F_MpGridGetCell);
BUILTIN_ROUTINE(F_MpGridAddRectangle);
BUILTIN_ROUTINE(F_MpGridAddInstances);
BUILTIN_ROUTINE(F_MpGridPath);
BUILTIN_ROUTINE(F_MpGridDraw);
BUILTIN_ROUTINE(F_MpGrid_to_DSGrid);

// Rooms and the game.
BUILTIN_ROUTINE(F_RoomGoto);
BUILTIN_ROUTINE(F_RoomGotoPrevious);
BUILTIN_ROUTINE(F_RoomGotoNext);
BUILTIN_ROUTINE(F_RoomPrevious);
BUILTIN_ROUTINE(F_RoomNext);
BUILTIN_ROUTINE(F_RoomRestart);
BUILTIN_ROUTINE(F_GameEnd);
BUILTIN_ROUTINE(F_GameRestart);
BUILTIN_ROUTINE(F_GameSave);
BUILTIN_ROUTINE(F_GameLoad);
BUILTIN_ROUTINE(F_GameSaveBuffer);
BUILTIN_ROUTINE(F_GameLoadBuffer);
BUILTIN_ROUTINE(F_TransitionDefine);
BUILTIN_ROUTINE(F_TransitionExists);
BUILTIN_ROUTINE(F_Sleep);

// Geometry.
BUILTIN_ROUTINE(F_Point_In_Rectangle);
BUILTIN_ROUTINE(F_Point_In_Triangle);
BUILTIN_ROUTINE(F_Point_In_Circle);
BUILTIN_ROUTINE(F_Rectangle_In_Rectangle);
BUILTIN_ROUTINE(F_Rectangle_In_Triangle);
BUILTIN_ROUTINE(F_Rectangle_In_Circle);
