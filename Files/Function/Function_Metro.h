#pragma once
// The Windows store's win8_ and uwp_ names, which answer 0 with one line saying this platform has
// no such service.

// Registers the win8_ rows, then the uwp_ rows. Once per start of the engine, after the
// platform-service family.
void InitMetroFunctions();
