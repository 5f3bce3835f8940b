#pragma once
// The platform-service family's registrations in the runtime core's tables: the six read-only
// built-in variables of the platform (os_type, os_device, os_version, os_browser, browser_width,
// browser_height) and the platform constants. Both run once at module start-up. Main thread only.

// Appends the six platform variables to the built-in variable table.
void InitQuixalBuiltInVariables();
// Appends the platform constants to the constant table (os_psp only in the older data-file
// layout, the on-screen keyboard constants only in the newer one).
void InitQuixalFunctionConstants();
