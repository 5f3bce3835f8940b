#pragma once
// The routines of the action family's rows and the helpers its sources share. Only the family's
// own sources include this header; Function_Action.cpp registers the rows.
#include <cstdint>
#include <memory>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

namespace Function_Action
{
// The relative rule: `value` plus `current` while Argument_Relative is set, else `value`.
float Relative(float value, float current);
// A point argument: the caller's position added to (x, y) while the flag is set. `caller` is an
// instance (InstanceOrNull of the self) or null, which adds nothing.
void RelativePoint(const CInstance* caller, float& x, float& y);
// A 32-bit sum that wraps instead of overflowing.
int32_t WrappingSum(int32_t a, int32_t b);

// Text of drawn and shown values: any value's text form, '#' turned into line breaks for data
// files of the older layout. Engine-heap text.
struct TextFree
{
    void operator()(char* text) const;
};
using OwnedText = std::unique_ptr<char, TextFree>;
OwnedText ActionText(const RValue& value);
} // namespace Function_Action

// The legacy names that do nothing.
BUILTIN_ROUTINE(F_ActionUnknown);

// Movement.
BUILTIN_ROUTINE(F_ActionSetRelative);
BUILTIN_ROUTINE(F_ActionMove);
BUILTIN_ROUTINE(F_ActionSetMotion);
BUILTIN_ROUTINE(F_ActionSetHspeed);
BUILTIN_ROUTINE(F_ActionSetVspeed);
BUILTIN_ROUTINE(F_ActionSetGravity);
BUILTIN_ROUTINE(F_ActionSetFriction);
BUILTIN_ROUTINE(F_ActionMovePoint);
BUILTIN_ROUTINE(F_ActionMoveTo);
BUILTIN_ROUTINE(F_ActionMoveStart);
BUILTIN_ROUTINE(F_ActionMoveRandom);
BUILTIN_ROUTINE(F_ActionSnap);
BUILTIN_ROUTINE(F_ActionWrap);
BUILTIN_ROUTINE(F_ActionReverseXDir);
BUILTIN_ROUTINE(F_ActionReverseYDir);
BUILTIN_ROUTINE(F_ActionMoveContact);
BUILTIN_ROUTINE(F_ActionBounce);
BUILTIN_ROUTINE(F_ActionPath);
BUILTIN_ROUTINE(F_ActionPathEnd);
BUILTIN_ROUTINE(F_ActionPathPosition);
BUILTIN_ROUTINE(F_ActionPathSpeed);
BUILTIN_ROUTINE(F_ActionLinearStep);
BUILTIN_ROUTINE(F_ActionPotentialStep);

// Instances, sprites, sounds, rooms, timelines and the game.
BUILTIN_ROUTINE(F_ActionKillObject);
BUILTIN_ROUTINE(F_ActionCreateObject);
BUILTIN_ROUTINE(F_ActionCreateObjectMotion);
BUILTIN_ROUTINE(F_ActionCreateObjectRandom);
BUILTIN_ROUTINE(F_ActionChangeObject);
BUILTIN_ROUTINE(F_ActionKillPosition);
BUILTIN_ROUTINE(F_ActionSetSprite);
BUILTIN_ROUTINE(F_ActionSpriteSet);
BUILTIN_ROUTINE(F_ActionSpriteTransform);
BUILTIN_ROUTINE(F_ActionSpriteColor);
BUILTIN_ROUTINE(F_ActionSound);
BUILTIN_ROUTINE(F_ActionEndSound);
BUILTIN_ROUTINE(F_ActionIfSound);
BUILTIN_ROUTINE(F_ActionAnotherRoom);
BUILTIN_ROUTINE(F_ActionCurrentRoom);
BUILTIN_ROUTINE(F_ActionPreviousRoom);
BUILTIN_ROUTINE(F_ActionNextRoom);
BUILTIN_ROUTINE(F_ActionIfPreviousRoom);
BUILTIN_ROUTINE(F_ActionIfNextRoom);
BUILTIN_ROUTINE(F_ActionSetAlarm);
BUILTIN_ROUTINE(F_ActionSleep);
BUILTIN_ROUTINE(F_ActionSetTimeline);
BUILTIN_ROUTINE(F_ActionSetTimelinePosition);
BUILTIN_ROUTINE(F_ActionSetTimelineSpeed);
BUILTIN_ROUTINE(F_ActionTimelineSet);
BUILTIN_ROUTINE(F_ActionTimelineStart);
BUILTIN_ROUTINE(F_ActionTimelinePause);
BUILTIN_ROUTINE(F_ActionTimelineStop);
BUILTIN_ROUTINE(F_ActionMessage);
BUILTIN_ROUTINE(F_ActionShowInfo);
BUILTIN_ROUTINE(F_ActionEndGame);
BUILTIN_ROUTINE(F_ActionRestartGame);
BUILTIN_ROUTINE(F_ActionSaveGame);
BUILTIN_ROUTINE(F_ActionLoadGame);
BUILTIN_ROUTINE(F_ActionReplaceSprite);
BUILTIN_ROUTINE(F_ActionReplaceSound);
BUILTIN_ROUTINE(F_ActionReplaceBackground);

// Questions, scripts, score, lives and health.
BUILTIN_ROUTINE(F_ActionIfEmpty);
BUILTIN_ROUTINE(F_ActionIfCollision);
BUILTIN_ROUTINE(F_ActionIf);
BUILTIN_ROUTINE(F_ActionIfNumber);
BUILTIN_ROUTINE(F_ActionIfObject);
BUILTIN_ROUTINE(F_ActionIfQuestion);
BUILTIN_ROUTINE(F_ActionIfDice);
BUILTIN_ROUTINE(F_ActionIfMouse);
BUILTIN_ROUTINE(F_ActionIfAligned);
BUILTIN_ROUTINE(F_ActionExecuteScript);
BUILTIN_ROUTINE(F_ActionInherited);
BUILTIN_ROUTINE(F_ActionIfVariable);
BUILTIN_ROUTINE(F_ActionDrawVariable);
BUILTIN_ROUTINE(F_ActionSetScore);
BUILTIN_ROUTINE(F_ActionIfScore);
BUILTIN_ROUTINE(F_ActionDrawScore);
BUILTIN_ROUTINE(F_ActionHighscoreShow);
BUILTIN_ROUTINE(F_ActionHighscoreClear);
BUILTIN_ROUTINE(F_ActionSetLife);
BUILTIN_ROUTINE(F_ActionIfLife);
BUILTIN_ROUTINE(F_ActionDrawLife);
BUILTIN_ROUTINE(F_ActionDrawLifeImages);
BUILTIN_ROUTINE(F_ActionSetHealth);
BUILTIN_ROUTINE(F_ActionIfHealth);
BUILTIN_ROUTINE(F_ActionDrawHealth);
BUILTIN_ROUTINE(F_ActionSetCaption);

// Particles and the effect (Function_Action_Particle.cpp).
BUILTIN_ROUTINE(F_ActionPartSystCreate);
BUILTIN_ROUTINE(F_ActionPartSystDestroy);
BUILTIN_ROUTINE(F_ActionPartSystClear);
BUILTIN_ROUTINE(F_ActionPartTypeCreateOld);
BUILTIN_ROUTINE(F_ActionPartTypeCreate);
BUILTIN_ROUTINE(F_ActionPartTypeColor);
BUILTIN_ROUTINE(F_ActionPartTypeLife);
BUILTIN_ROUTINE(F_ActionPartTypeSpeed);
BUILTIN_ROUTINE(F_ActionPartTypeGravity);
BUILTIN_ROUTINE(F_ActionPartTypeSecondary);
BUILTIN_ROUTINE(F_ActionPartEmitCreate);
BUILTIN_ROUTINE(F_ActionPartEmitDestroy);
BUILTIN_ROUTINE(F_ActionPartEmitBurst);
BUILTIN_ROUTINE(F_ActionPartEmitStream);
BUILTIN_ROUTINE(F_ActionEffect);

// Drawing and the rest.
BUILTIN_ROUTINE(F_ActionCDPlay);
BUILTIN_ROUTINE(F_ActionCDStop);
BUILTIN_ROUTINE(F_ActionCDPause);
BUILTIN_ROUTINE(F_ActionCDResume);
BUILTIN_ROUTINE(F_ActionCDPresent);
BUILTIN_ROUTINE(F_ActionCDPlaying);
BUILTIN_ROUTINE(F_ActionSetCursor);
BUILTIN_ROUTINE(F_ActionWebpage);
BUILTIN_ROUTINE(F_ActionDrawSprite);
BUILTIN_ROUTINE(F_ActionDrawBackground);
BUILTIN_ROUTINE(F_ActionDrawText);
BUILTIN_ROUTINE(F_ActionDrawTextTransformed);
BUILTIN_ROUTINE(F_ActionDrawRectangle);
BUILTIN_ROUTINE(F_ActionDrawGradientHor);
BUILTIN_ROUTINE(F_ActionDrawGradientVert);
BUILTIN_ROUTINE(F_ActionDrawEllipse);
BUILTIN_ROUTINE(F_ActionDrawEllipseGradient);
BUILTIN_ROUTINE(F_ActionDrawLine);
BUILTIN_ROUTINE(F_ActionDrawArrow);
BUILTIN_ROUTINE(F_ActionColor);
BUILTIN_ROUTINE(F_ActionFont);
BUILTIN_ROUTINE(F_ActionFullScreen);
BUILTIN_ROUTINE(F_ActionSnapshot);
