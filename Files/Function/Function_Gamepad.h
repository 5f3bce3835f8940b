#pragma once
// The gamepad family's start-up: the mapping database is filled (built-in text, the mapping
// file, the environment variable), then the gamepad back end starts, so every pad found from then
// on can look up the complete database. Once, at start-up, between the physics and buffer
// families.
void InitGamepadFunctions();
