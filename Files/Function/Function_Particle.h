#pragma once
// The particle family: the part_type_, part_system_, part_particles_ and part_emitter_ built-ins
// and the effect built-ins, each a thin row that reads its arguments (sizes, speeds, angles and
// positions as floats, colours as 32-bit integers passed on unsigned, flags as truth values) and
// hands them to one particle operation (Files/Particle/Particle_Main.h), which ignores handles
// that name nothing. Ids, counts and flags come back as reals; rows that answer nothing leave the
// result undefined. Main thread.

// Registers the 64 rows in their fixed order; "part_system_create_layer",
// "part_system_get_layer" and "part_system_layer" only in the newer data layout (g_isTarn), which
// leaves 61 in the older. Once, at start-up, between the 3-D and miscellaneous families.
void InitParticlesFunctions();
