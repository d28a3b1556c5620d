#include "framework/net/loopback_host.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(LoopbackHost, OnlyTheLoopbackNamesAtTheServicesOwnPortAreAnswered)
{
    struct Case
    {
        QByteArray host;
        bool answered;
    };
    const Case cases[] = {
        {"127.0.0.1:48620", true},
        {"localhost:48620", true},
        {"LocalHost:48620", true},
        {"[::1]:48620", true},
        {" 127.0.0.1:48620 ", true},
        // A page whose domain resolves to 127.0.0.1 sends its own name.
        {"evil.example:48620", false},
        {"127.0.0.1.evil.example:48620", false},
        {"localhost.evil.example:48620", false},
        // Another port, or none.
        {"127.0.0.1:48621", false},
        {"127.0.0.1:4862", false},
        {"127.0.0.1", false},
        {"localhost", false},
        // Other spellings of the loopback are not what a client of the service sends.
        {"127.0.0.2:48620", false},
        {"[::ffff:127.0.0.1]:48620", false},
        {"0.0.0.0:48620", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLoopbackHostHeader(c.host, 48620), c.answered) << c.host.constData();
    EXPECT_FALSE(isLoopbackHostHeader("127.0.0.1:0", 0));
}
