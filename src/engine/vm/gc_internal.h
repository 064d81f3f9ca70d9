// Internal helpers shared by the collector and the containers of vm/.
#pragma once

#include "value.h"

namespace xb {

void hashIndexFree(HashObj* h);
// Runs the collector when enough containers were made since the last run.
void gcMaybeCollect();
size_t gcLiveContainers();

}  // namespace xb
