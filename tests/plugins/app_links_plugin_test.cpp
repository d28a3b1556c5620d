/*
 * Checks how app links travel from the plugin to module code over a BinaryMessenger. The link the
 * app started with is pulled by a method call and handed out once. Links delivered later are
 * pushed through an event channel, and are queued up to a limit while nobody listens.
 */
#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/app_links_plugin.h"

#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::callPlugin;
using orvat::test::waitUntil;

namespace {

const QString kMethods = QString::fromLatin1(channels::kAppLinks);
const QString kEvents = QString::fromLatin1(channels::kAppLinkEvents);

// Links differ only in their last digit, so two numbers ten apart give the same link.
QString link(int n)
{
    return QStringLiteral("https://api.sorvane.example/s/") + QString(42, QLatin1Char('a')) +
           QString::number(n % 10);
}

} // namespace

TEST(AppLinksPlugin, TheStartUpLinkIsAnsweredOnce)
{
    BinaryMessenger messenger;
    AppLinksPlugin plugin(&messenger);
    // An invalid QVariant stands for "no link"; the call itself is not an error.
    EXPECT_FALSE(callPlugin(&messenger, kMethods, QStringLiteral("initialLink")).value().isValid())
        << "started without a link";

    plugin.setInitialLink(link(1));
    const auto first = callPlugin(&messenger, kMethods, QStringLiteral("initialLink"));
    ASSERT_TRUE(first.isSuccess());
    EXPECT_EQ(first.value(), QVariant(link(1)));
    EXPECT_FALSE(callPlugin(&messenger, kMethods, QStringLiteral("initialLink")).value().isValid())
        << "a module that starts again does not open it twice";

    EXPECT_EQ(callPlugin(&messenger, kMethods, QStringLiteral("open")).result.status(),
              MethodStatus::NotImplemented);
}

TEST(AppLinksPlugin, LaterLinksWaitForTheFirstListenerThenGoStraightOut)
{
    BinaryMessenger messenger;
    AppLinksPlugin plugin(&messenger);
    // More than are kept while nobody listens: the newest wait.
    for (int n = 1; n <= AppLinksPlugin::kMaxWaiting + 2; ++n)
        plugin.deliver(link(n));

    QStringList received;
    EventSubscription subscription = messenger.listen(
        kEvents, {},
        EventCallbacks{[&](const QVariant &event) { received.append(event.toString()); }, {}, {}});
    // With two links more than the queue holds, numbers 1 and 2 are pushed out, so the kept ones
    // start at 3 and arrive oldest first.
    QStringList expected;
    for (int n = 3; n <= AppLinksPlugin::kMaxWaiting + 2; ++n)
        expected.append(link(n));
    ASSERT_TRUE(waitUntil([&] { return received.size() == expected.size(); }));
    EXPECT_EQ(received, expected);

    plugin.deliver(link(9));
    ASSERT_TRUE(waitUntil([&] { return received.size() == expected.size() + 1; }));
    EXPECT_EQ(received.last(), link(9));

    // A listener that went leaves later links waiting for the next one.
    subscription.cancel();
    plugin.deliver(link(8));
    QStringList again;
    EventSubscription next = messenger.listen(
        kEvents, {},
        EventCallbacks{[&](const QVariant &event) { again.append(event.toString()); }, {}, {}});
    // Exactly one event shows that the links already received by the first listener are not
    // replayed to the second.
    ASSERT_TRUE(waitUntil([&] { return again.size() == 1; }));
    EXPECT_EQ(again, QStringList{link(8)});
}
