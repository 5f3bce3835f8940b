#pragma once
// Sequence events: message keyframes broadcast their messages to the room's sequences and to every
// instance with a broadcast-message event (other event 76); moment keyframes call their bound
// method with the sequence instance as self; a sequence's "event_*" methods run for its instances
// at the step events, the asynchronous system event, create, destroy and clean up. The keyframes
// passed in a step are collected while the room's elements update and fired afterwards. Main
// thread only.
#include <cstdint>

class CRoom;
class CSequence;
class CSequenceInstance;

// Empties the collected lists (the start of every update).
void SeqEvents_Reset();
// Collects the message (moment) keyframes the instance's head passed in this step.
void HandleMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId, float fps);
void HandleMomentEvents(CSequenceInstance* instance, CSequence* sequence, float fps);
// Fires the collected lists, messages first. An entry whose sequence, instance or keyframe an
// earlier handler destroyed is passed over.
void ProcessMessageEvents(CRoom* room);
void ProcessMomentEvents();
