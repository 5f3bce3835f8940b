#pragma once

// The runtime's version as "major.minor.release.build"; a static text.
const char* Runner_VersionString();
