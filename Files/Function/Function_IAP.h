#pragma once
// The in-app store's iap_ names: deprecated, kept so that scripts calling them still run.

// Registers the iap_ rows, all bound to one routine that prints a deprecation line on the release
// console and leaves the result as it was. Called by InitQuixalFunctions.
void InitIAPFunctions();
