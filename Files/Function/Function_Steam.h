#pragma once
// The steam_* built-ins over the Steam layer (Files/Steam).

// Starts Steam (Steam_Init; a second start prints "Steam already initialised\n" and does nothing),
// then registers the steam_* rows. Once per start of the engine, after the vertex formats and
// before the push notifications.
void InitSteamFunctions();
