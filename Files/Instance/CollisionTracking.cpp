/*
 * Holds the one hook table and the track-everything flag, both starting cleared.
 */
#include "Files/Instance/CollisionTracking.h"

CollisionHooks g_CollisionHooks{};
bool g_fast_collision_add_all_objects = false;

CollisionHooks CollisionHooks::Default()
{
    return {};
}
