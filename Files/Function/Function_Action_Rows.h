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
// A point argument: the instance's position added to (x, y) while the flag is set.
void RelativePoint(const CInstance* self, float& x, float& y);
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

// A row's signature; a routine uses the parameters it needs.
#define ACTION_ROUTINE(name)                                                                                 \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The legacy names that do nothing.
ACTION_ROUTINE(F_ActionUnknown);

// Movement.
ACTION_ROUTINE(F_ActionSetRelative);
ACTION_ROUTINE(F_ActionMove);
ACTION_ROUTINE(F_ActionSetMotion);
ACTION_ROUTINE(F_ActionSetHspeed);
ACTION_ROUTINE(F_ActionSetVspeed);
ACTION_ROUTINE(F_ActionSetGravity);
ACTION_ROUTINE(F_ActionSetFriction);
ACTION_ROUTINE(F_ActionMovePoint);
ACTION_ROUTINE(F_ActionMoveTo);
ACTION_ROUTINE(F_ActionMoveStart);
ACTION_ROUTINE(F_ActionMoveRandom);
ACTION_ROUTINE(F_ActionSnap);
ACTION_ROUTINE(F_ActionWrap);
ACTION_ROUTINE(F_ActionReverseXDir);
ACTION_ROUTINE(F_ActionReverseYDir);
ACTION_ROUTINE(F_ActionMoveContact);
ACTION_ROUTINE(F_ActionBounce);
ACTION_ROUTINE(F_ActionPath);
ACTION_ROUTINE(F_ActionPathEnd);
ACTION_ROUTINE(F_ActionPathPosition);
ACTION_ROUTINE(F_ActionPathSpeed);
ACTION_ROUTINE(F_ActionLinearStep);
ACTION_ROUTINE(F_ActionPotentialStep);

// Instances, sprites, sounds, rooms, timelines and the game.
ACTION_ROUTINE(F_ActionKillObject);
ACTION_ROUTINE(F_ActionCreateObject);
ACTION_ROUTINE(F_ActionCreateObjectMotion);
ACTION_ROUTINE(F_ActionCreateObjectRandom);
ACTION_ROUTINE(F_ActionChangeObject);
ACTION_ROUTINE(F_ActionKillPosition);
ACTION_ROUTINE(F_ActionSetSprite);
ACTION_ROUTINE(F_ActionSpriteSet);
ACTION_ROUTINE(F_ActionSpriteTransform);
ACTION_ROUTINE(F_ActionSpriteColor);
ACTION_ROUTINE(F_ActionSound);
ACTION_ROUTINE(F_ActionEndSound);
ACTION_ROUTINE(F_ActionIfSound);
ACTION_ROUTINE(F_ActionAnotherRoom);
ACTION_ROUTINE(F_ActionCurrentRoom);
ACTION_ROUTINE(F_ActionPreviousRoom);
ACTION_ROUTINE(F_ActionNextRoom);
ACTION_ROUTINE(F_ActionIfPreviousRoom);
ACTION_ROUTINE(F_ActionIfNextRoom);
ACTION_ROUTINE(F_ActionSetAlarm);
ACTION_ROUTINE(F_ActionSleep);
ACTION_ROUTINE(F_ActionSetTimeline);
ACTION_ROUTINE(F_ActionSetTimelinePosition);
ACTION_ROUTINE(F_ActionSetTimelineSpeed);
ACTION_ROUTINE(F_ActionTimelineSet);
ACTION_ROUTINE(F_ActionTimelineStart);
ACTION_ROUTINE(F_ActionTimelinePause);
ACTION_ROUTINE(F_ActionTimelineStop);
ACTION_ROUTINE(F_ActionMessage);
ACTION_ROUTINE(F_ActionShowInfo);
ACTION_ROUTINE(F_ActionEndGame);
ACTION_ROUTINE(F_ActionRestartGame);
ACTION_ROUTINE(F_ActionSaveGame);
ACTION_ROUTINE(F_ActionLoadGame);
ACTION_ROUTINE(F_ActionReplaceSprite);
ACTION_ROUTINE(F_ActionReplaceSound);
ACTION_ROUTINE(F_ActionReplaceBackground);

// Questions, scripts, score, lives and health.
ACTION_ROUTINE(F_ActionIfEmpty);
ACTION_ROUTINE(F_ActionIfCollision);
ACTION_ROUTINE(F_ActionIf);
ACTION_ROUTINE(F_ActionIfNumber);
ACTION_ROUTINE(F_ActionIfObject);
ACTION_ROUTINE(F_ActionIfQuestion);
ACTION_ROUTINE(F_ActionIfDice);
ACTION_ROUTINE(F_ActionIfMouse);
ACTION_ROUTINE(F_ActionIfAligned);
ACTION_ROUTINE(F_ActionExecuteScript);
ACTION_ROUTINE(F_ActionInherited);
ACTION_ROUTINE(F_ActionIfVariable);
ACTION_ROUTINE(F_ActionDrawVariable);
ACTION_ROUTINE(F_ActionSetScore);
ACTION_ROUTINE(F_ActionIfScore);
ACTION_ROUTINE(F_ActionDrawScore);
ACTION_ROUTINE(F_ActionHighscoreShow);
ACTION_ROUTINE(F_ActionHighscoreClear);
ACTION_ROUTINE(F_ActionSetLife);
ACTION_ROUTINE(F_ActionIfLife);
ACTION_ROUTINE(F_ActionDrawLife);
ACTION_ROUTINE(F_ActionDrawLifeImages);
ACTION_ROUTINE(F_ActionSetHealth);
ACTION_ROUTINE(F_ActionIfHealth);
ACTION_ROUTINE(F_ActionDrawHealth);
ACTION_ROUTINE(F_ActionSetCaption);

// Particles and the effect (Function_Action_Particle.cpp).
ACTION_ROUTINE(F_ActionPartSystCreate);
ACTION_ROUTINE(F_ActionPartSystDestroy);
ACTION_ROUTINE(F_ActionPartSystClear);
ACTION_ROUTINE(F_ActionPartTypeCreateOld);
ACTION_ROUTINE(F_ActionPartTypeCreate);
ACTION_ROUTINE(F_ActionPartTypeColor);
ACTION_ROUTINE(F_ActionPartTypeLife);
ACTION_ROUTINE(F_ActionPartTypeSpeed);
ACTION_ROUTINE(F_ActionPartTypeGravity);
ACTION_ROUTINE(F_ActionPartTypeSecondary);
ACTION_ROUTINE(F_ActionPartEmitCreate);
ACTION_ROUTINE(F_ActionPartEmitDestroy);
ACTION_ROUTINE(F_ActionPartEmitBurst);
ACTION_ROUTINE(F_ActionPartEmitStream);
ACTION_ROUTINE(F_ActionEffect);

// Drawing and the rest.
ACTION_ROUTINE(F_ActionCDPlay);
ACTION_ROUTINE(F_ActionCDStop);
ACTION_ROUTINE(F_ActionCDPause);
ACTION_ROUTINE(F_ActionCDResume);
ACTION_ROUTINE(F_ActionCDPresent);
ACTION_ROUTINE(F_ActionCDPlaying);
ACTION_ROUTINE(F_ActionSetCursor);
ACTION_ROUTINE(F_ActionWebpage);
ACTION_ROUTINE(F_ActionDrawSprite);
ACTION_ROUTINE(F_ActionDrawBackground);
ACTION_ROUTINE(F_ActionDrawText);
ACTION_ROUTINE(F_ActionDrawTextTransformed);
ACTION_ROUTINE(F_ActionDrawRectangle);
ACTION_ROUTINE(F_ActionDrawGradientHor);
ACTION_ROUTINE(F_ActionDrawGradientVert);
ACTION_ROUTINE(F_ActionDrawEllipse);
ACTION_ROUTINE(F_ActionDrawEllipseGradient);
ACTION_ROUTINE(F_ActionDrawLine);
ACTION_ROUTINE(F_ActionDrawArrow);
ACTION_ROUTINE(F_ActionColor);
ACTION_ROUTINE(F_ActionFont);
ACTION_ROUTINE(F_ActionFullScreen);
ACTION_ROUTINE(F_ActionSnapshot);
