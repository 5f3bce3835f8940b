#pragma once
// What a soak of the game may not pass (docs/DECISIONS.md, "Soak bounds", gives the measured run
// they come from): the room's instances, active and deactivated, at most the generated world's
// count plus a margin for what play adds (drops, loot, built pieces, respawned wildlife, the
// HUD and panels); and the release build's resident memory after the first tenth of a run at
// most this share above its size then, judged on the level it holds for 60 steps (a save's or a
// load's working set lasts a step or two). The share leaves room for the one step up that a
// process's first Save and Quit and resume makes (size-class pages and tables grown to the save's
// and the load's peak, which the heap keeps for reuse), some 16 % above a world first loaded in a
// fresh process; a leak keeps growing past it.
constexpr int kSoakGeneratedInstances = 31703;
constexpr int kSoakInstanceMargin = 1500;
constexpr int kSoakInstanceBound = kSoakGeneratedInstances + kSoakInstanceMargin;
constexpr int kSoakRssGrowthPercent = 25;
