#include "engine/binary_messenger.h"
#include "framework/plugins/platform_exception.h"
#include "framework/plugins/plugin_channel.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

using namespace orvat;
using Reason = PluginUnavailableException::Reason;

namespace {

const QString kChannel = QStringLiteral("test/channel");

// Answers "answer" with its argument and every other method as its name says.
void installScriptedHandler(BinaryMessenger &messenger)
{
    messenger.setMethodHandler(kChannel, [](const MethodCall &call, MethodReply reply) {
        if (call.method == QLatin1String("answer"))
            reply.success(call.arguments);
        else if (call.method == QLatin1String("failure"))
            reply.error(QStringLiteral("failure"), QStringLiteral("disk full"), 42);
        else if (call.method == QLatin1String("unavailable"))
            reply.error(QStringLiteral("unavailable"), QStringLiteral("no session bus"));
        else if (call.method == QLatin1String("drop"))
            return; // the reply is dropped unanswered
        else
            reply.notImplemented();
    });
}

} // namespace

TEST(PluginChannel, SuccessCarriesTheValue)
{
    BinaryMessenger messenger;
    installScriptedHandler(messenger);
    PluginChannel channel(&messenger, kChannel);
    const QVariantMap value{{QStringLiteral("k"), 1}};
    EXPECT_EQ(test::runTask(channel.call(QStringLiteral("answer"), value)), QVariant(value));
}

TEST(PluginChannel, ErrorsBecomeTypedExceptions)
{
    BinaryMessenger messenger;
    installScriptedHandler(messenger);
    PluginChannel channel(&messenger, kChannel);

    struct Case
    {
        const char *method;
        QString code;
        std::optional<Reason> unavailable; // nothing: an ordinary PlatformException
    };
    const Case cases[] = {
        {"failure", QStringLiteral("failure"), std::nullopt},
        {"drop", QStringLiteral("no_reply"), std::nullopt},
        {"unavailable", QStringLiteral("unavailable"), Reason::ServiceUnavailable},
        {"unknownMethod", QStringLiteral("not_implemented"), Reason::NotImplemented},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const QString method = QString::fromLatin1(c.method);
        try {
            test::runTask(channel.call(method));
            ADD_FAILURE() << "the call succeeded";
        } catch (const PluginUnavailableException &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(std::optional(e.reason()), c.unavailable);
            EXPECT_EQ(e.channel(), kChannel);
            EXPECT_EQ(e.method(), method);
        } catch (const PlatformException &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_FALSE(c.unavailable);
        }
    }

    const auto failure = test::thrownBy<PlatformException>(channel.call(QStringLiteral("failure")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("disk full"));
    EXPECT_EQ(failure->details(), QVariant(42));
}

TEST(PluginChannel, MissingHandlerOrMessengerIsUnavailable)
{
    auto messenger = std::make_unique<BinaryMessenger>();
    PluginChannel channel(messenger.get(), kChannel);
    const auto missing =
        test::thrownBy<PluginUnavailableException>(channel.call(QStringLiteral("anything")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->reason(), Reason::MissingPlugin);

    messenger.reset();
    const auto gone =
        test::thrownBy<PluginUnavailableException>(channel.call(QStringLiteral("anything")));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->reason(), Reason::MissingPlugin);
}

TEST(PluginChannel, ACallInFlightWhenTheMessengerGoesEndsInsteadOfHanging)
{
    auto messenger = std::make_unique<BinaryMessenger>();
    installScriptedHandler(*messenger);
    PluginChannel channel(messenger.get(), kChannel);
    auto call = channel.call(QStringLiteral("answer"), 1);
    messenger.reset(); // the queued answer dies with it
    const auto error = test::thrownBy<PluginUnavailableException>(std::move(call));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), Reason::MissingPlugin);
}

TEST(PluginChannel, ACallWhoseLateAnswerIsThrownAwayUnrunStillEnds)
{
    auto messenger = std::make_unique<BinaryMessenger>();
    installScriptedHandler(*messenger);
    PluginChannel channel(messenger.get(), kChannel);
    std::optional<Reason> ended;
    auto caller = [&]() -> QCoro::Task<> {
        try {
            co_await channel.call(QStringLiteral("answer"), 1);
        } catch (const PluginUnavailableException &e) {
            ended = e.reason();
        }
    }();
    messenger.reset();
    EXPECT_FALSE(ended); // the answer waits for a later turn

    // As when the application ends after its event loop: the turn never comes.
    QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(ended, Reason::MissingPlugin);
}
