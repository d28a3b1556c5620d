#include "paged_collection_state.h"
