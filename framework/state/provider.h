#pragma once

#include "framework/state/async_value.h"
#include "framework/state/notifier_provider.h"
#include "framework/state/provider_container.h"
#include "framework/state/state_provider.h"
#include "framework/state/value_provider.h"
