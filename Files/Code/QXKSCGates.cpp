// The call gates of compiled code, the store into an object's variable and the "method" built-in.
#include "Files/Code/QXKSC.h"
