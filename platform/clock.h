// "Now" for everything the suite stamps: the clock, or SOURCE_DATE_EPOCH
// when it is set, so that logs and written files are reproducible.
#pragma once

#include <ctime>

namespace platform {
std::time_t Now();
} // namespace platform
