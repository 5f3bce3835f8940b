#pragma once
// The camera set-ups of drawing: a camera set to a rectangle of the room (through a cache of
// default-camera set-ups), and the GUI view the GUI events draw through. Main thread only.
#include "Platform/Matrix.h"

class CCamera;

// The inverse of the GUI view matrix (window coordinates to GUI coordinates).
extern qxMatrix g_ScreenToGUITransform;

// The cache of default-camera set-ups: 16 slots whose followed-instance field holds the frame of
// their last use (-1 empty). A slot matching the rectangle and angle within the script epsilon
// is stamped and returned, else null.
CCamera* FindCachedCamera(float x, float y, float width, float height, float angle);
// Copies `camera` into the first empty slot, or over the least recently used one.
void CacheCamera(const CCamera* camera);
// Empties every slot (a new run).
void ClearCachedCameras();

// A camera set to a view rectangle through the default camera's cache (nothing for null).
void UpdateCamera(float x, float y, float width, float height, float angle, CCamera* camera);
// The default camera set to a view rectangle and made active.
void UpdateDefaultCamera(float x, float y, float width, float height, float angle);

// The GUI transform: view and inverse matrices, scales and offsets (see SetGuiView).
void CalcGUITransformMat(qxMatrix& view, qxMatrix& inverse, float& xscale, float& yscale, float& xoffset,
                         float& yoffset);
// The GUI transform as the view matrix and the GUI extents, without viewport or projection.
void Calc_GUI_Scale();
// The viewport, projection, view and extents of the GUI events.
void SetGuiView();
