#pragma once

// The status record lives with the other companion records.
#include "app/models/companion/companion_status.h"
