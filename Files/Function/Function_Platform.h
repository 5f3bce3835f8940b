#pragma once
// The platform-service family's registration in the runtime core's tables: the six read-only
// built-in variables of the platform (os_type, os_device, os_version, os_browser, browser_width,
// browser_height), registered once at module start-up after the global rows. The platform
// constants are in the constant table's own list (AddPlatformConstants). Main thread only.

// Appends the six platform variables to the built-in variable table.
void InitQuixalBuiltInVariables();
