#pragma once
// The gamepad family: the built-ins that read and set the pads of GamePad.h (counts, values,
// thresholds, dead zones, vibration, colour, options, mappings) and the mapping database. A
// device index outside the pad table, or a slot that holds no pad yet, answers the row's preset
// result. Main thread.

// Registers the 29 rows, then fills the mapping database (built-in text, the mapping file, the
// environment variable) and starts the gamepad back end, so every pad found from then on can look
// up the complete database. Once, at start-up, between the physics and buffer families.
void InitGamepadFunctions();
