#pragma once

#include <gtest/gtest.h>

// Desktop-service tests talk to a real session bus, keyring and notification
// service; they run only inside the private session of
// scripts/with-desktop-services.sh, never against the user's own desktop.
#define SORVANE_REQUIRE_DESKTOP_SERVICES()                                                         \
    do {                                                                                           \
        if (!qEnvironmentVariableIsSet("SORVANE_DESKTOP_SERVICES"))                                \
            GTEST_SKIP() << "needs the private desktop session of "                                \
                            "scripts/with-desktop-services.sh (scripts/run-tests.sh starts it)";   \
    } while (false)
