#pragma once
// The physics family: the running room's physics world and its settings, fixtures and binding
// them to instances, forces and material of an instance's body, joints, and liquid particles.
// The rows are thin: they read their arguments, convert pixels and degrees, find the world,
// fixture, joint or instances and call the physics module (Files/Physics). Main thread.

// Registers the 98 rows, once, at start-up, between the sound and gamepad families.
void InitPhysicsFunctions();
