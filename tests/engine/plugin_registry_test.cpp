/*
 * Checks that the registry creates one registrar per plugin key, passes it the shared messenger
 * and lists keys in order of first request.
 */
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(PluginRegistry, RemembersOrderAndHandsOneRegistrarPerKey)
{
    BinaryMessenger messenger;
    PluginRegistry registry(&messenger, nullptr, nullptr, nullptr);
    auto a = registry.registrarForPlugin(QStringLiteral("A"));
    auto b = registry.registrarForPlugin(QStringLiteral("B"));
    EXPECT_EQ(registry.registrarForPlugin(QStringLiteral("A")), a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->messenger(), &messenger);
    // "A" was requested twice but is listed once.
    EXPECT_EQ(registry.registrationOrder(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}
