#pragma once
// The camera and view built-ins: camera_* create, change, query and destroy cameras by id (an id
// naming no camera is never an error: setters do nothing, getters give -1); view_* read and change
// the port, visibility, surface and camera of the running room's views through the room view
// variables (an index outside 0-7 means view 0; without a running room getters give -1 and
// setters change nothing). CCameraManager::SetupKSCFunctions registers the rows at start-up.
#include "Files/Code/Function.h"

// The rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_CameraFunctionRows[];

// camera_set_view (camera, x, y, width, height, speed x, speed y, border x, border y, angle,
// target): sets every view field and marks the camera dirty. Registered under no script name.
BUILTIN_ROUTINE(F_CameraSetView);
