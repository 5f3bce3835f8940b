#include "Files/Run/Run_Handle_Collision.h"

CollisionHooks g_CollisionHooks;
bool g_fast_collision_add_all_objects = false;
