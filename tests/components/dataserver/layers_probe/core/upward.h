// A file of the ground that includes the record cache: the layer check
// (scripts/ds-layers.cmake) must refuse it. Never compiled.
#pragma once

#include "components/dataserver/cache/record_cache.h"
