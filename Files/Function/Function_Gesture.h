#pragma once
// The gesture family: setters and getters of the gesture recognisers' settings (Run_Gestures.h).
// Times are given and read in seconds and kept in whole microseconds; distances in inches, speeds
// in inches per second, angles in degrees. Registered by the interaction family's initialiser,
// only for data files of the newer layout (g_isTarn).
void AddGestureFunctions();
