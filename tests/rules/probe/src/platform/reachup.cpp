// Probe: the platform reaching up into a folder the map does not let it include.
#include "shared/rowlimit.h"
