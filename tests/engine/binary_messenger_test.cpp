/*
 * Exercises calls and event streams between a caller and a handler registered under a channel
 * name. A call returns before its answer exists, so each test invokes, drains the event loop and
 * only then reads the result. Every way a handler can end, whether by answering, throwing or
 * dropping its reply, must give the caller one result. Streams hand the handler a sink, which
 * stops delivering once the subscription is cancelled.
 */
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

struct Received
{
    // Stays empty until the callback runs, which tells a call still waiting from one that was
    // answered with an error.
    std::optional<MethodResult> result;
};

// The callback keeps a reference to `r`, so `r` must outlive the pending call. The tests declare
// it as a local before invoking and drain before it goes out of scope.
BinaryMessenger::ResultCallback into(Received &r)
{
    return [&r](MethodResult result) { r.result = std::move(result); };
}

} // namespace

TEST(BinaryMessenger, CallWithoutHandlerEndsAsMissingPluginOnTheNextTurn)
{
    BinaryMessenger messenger;
    Received r;
    MethodChannel(&messenger, QStringLiteral("com.brelmoxa.sorv/voice_media"))
        .invokeMethod(QStringLiteral("inspect"), {}, into(r));
    EXPECT_FALSE(r.result) << "answers never arrive inside the caller's call";
    test::drainEvents(1);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->status(), MethodStatus::MissingPlugin);
}

TEST(BinaryMessenger, HandlerAnswersReachTheCaller)
{
    BinaryMessenger messenger;
    MethodChannel channel(&messenger, QStringLiteral("test/echo"));
    // One handler gives each of the three kinds of answer, chosen by method name: the arguments
    // echoed back, an error with code, message and details, or not implemented.
    channel.setMethodCallHandler([](const MethodCall &call, MethodReply reply) {
        if (call.method == QLatin1String("echo"))
            reply.success(call.arguments);
        else if (call.method == QLatin1String("fail"))
            reply.error(QStringLiteral("E1"), QStringLiteral("bad"), 7);
        else
            reply.notImplemented();
    });

    Received ok, failed, unknown;
    channel.invokeMethod(QStringLiteral("echo"), QStringLiteral("hi"), into(ok));
    channel.invokeMethod(QStringLiteral("fail"), {}, into(failed));
    channel.invokeMethod(QStringLiteral("nope"), {}, into(unknown));
    // All three calls are pending here, and this single drain has to answer them all.
    test::drainEvents(1);

    ASSERT_TRUE(ok.result && failed.result && unknown.result);
    EXPECT_EQ(ok.result->value().toString(), QStringLiteral("hi"));
    EXPECT_EQ(failed.result->status(), MethodStatus::Error);
    EXPECT_EQ(failed.result->error().code, QStringLiteral("E1"));
    EXPECT_EQ(failed.result->error().details.toInt(), 7);
    EXPECT_EQ(unknown.result->status(), MethodStatus::NotImplemented);
}

TEST(BinaryMessenger, DroppedReplyAnswersNoReplyInsteadOfHanging)
{
    BinaryMessenger messenger;
    // The handler returns without touching its reply, so the reply is destroyed unanswered. That
    // has to reach the caller as a `no_reply` error, or the caller would wait forever.
    messenger.setMethodHandler(QStringLiteral("test/drop"), [](const MethodCall &, MethodReply) {});
    Received r;
    messenger.invokeMethod(QStringLiteral("test/drop"), {QStringLiteral("x"), {}}, into(r));
    test::drainEvents(1);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->status(), MethodStatus::Error);
    EXPECT_EQ(r.result->error().code, QStringLiteral("no_reply"));
}

TEST(BinaryMessenger, AHandlerThatThrowsAnswersFailureToTheCaller)
{
    BinaryMessenger messenger;
    messenger.setMethodHandler(QStringLiteral("test/throws"),
                               [](const MethodCall &call, MethodReply reply) {
                                   // There is no return after the success, so "after" goes on to
                                   // the runtime_error below with its answer already given.
                                   if (call.method == QLatin1String("after"))
                                       reply.success(1); // an answer given before the throw stands
                                   // An int is not a std::exception, so catching only that type
                                   // would miss it. The caller still gets the code `failure`.
                                   if (call.method == QLatin1String("other"))
                                       throw 42;
                                   throw std::runtime_error("disk on fire");
                               });
    Received first, answered, other;
    messenger.invokeMethod(QStringLiteral("test/throws"), {QStringLiteral("x"), {}}, into(first));
    messenger.invokeMethod(QStringLiteral("test/throws"), {QStringLiteral("after"), {}},
                           into(answered));
    messenger.invokeMethod(QStringLiteral("test/throws"), {QStringLiteral("other"), {}},
                           into(other));
    test::drainEvents(1);
    ASSERT_TRUE(first.result && answered.result && other.result);
    EXPECT_EQ(first.result->error().code, QStringLiteral("failure"));
    EXPECT_EQ(first.result->error().message, QStringLiteral("disk on fire"));
    EXPECT_TRUE(answered.result->isSuccess());
    EXPECT_EQ(other.result->error().code, QStringLiteral("failure"));
}

TEST(BinaryMessenger, OnlyTheFirstAnswerCounts)
{
    BinaryMessenger messenger;
    messenger.setMethodHandler(QStringLiteral("test/twice"),
                               [](const MethodCall &, MethodReply reply) {
                                   reply.success(1);
                                   reply.success(2);
                               });
    int calls = 0;
    QVariant value;
    messenger.invokeMethod(QStringLiteral("test/twice"), {}, [&](MethodResult r) {
        ++calls;
        value = r.value();
    });
    // Drains further than a single answer needs, so that a second answer, if one were sent, would
    // show up in `calls`.
    test::drainEvents(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.toInt(), 1);
}

TEST(BinaryMessenger, EventChannelStreamsUntilCancelled)
{
    BinaryMessenger messenger;
    EventChannel channel(&messenger, QStringLiteral("test/events"));
    // Kept outside the handler so the test can push events later, and can still try to after the
    // cancel.
    EventSinkPtr sink;
    int cancels = 0;
    channel.setStreamHandler(
        {[&](const QVariant &, EventSinkPtr s) -> std::optional<PlatformError> {
             // Returning no error accepts the listener.
             sink = s;
             return std::nullopt;
         },
         [&](const QVariant &) { ++cancels; }});

    QVariantList events;
    auto sub = channel.listen({}, {[&](const QVariant &e) { events << e; }, {}, {}});
    // The listen handler has already run inside listen(), since nothing was drained in between.
    ASSERT_TRUE(sink);
    sink->success(1);
    sink->success(2);
    test::drainEvents(1);
    EXPECT_EQ(events, (QVariantList{1, 2}));

    sub.cancel();
    // The cancel handler runs inside cancel() too, again without a drain.
    EXPECT_EQ(cancels, 1);
    // The handler's side still holds the sink and may go on using it. The event is dropped, so the
    // list stays at the two received before.
    sink->success(3);
    test::drainEvents(1);
    EXPECT_EQ(events.size(), 2) << "nothing arrives after cancel";
    EXPECT_FALSE(sink->isActive());
}

TEST(BinaryMessenger, ListeningWithoutHandlerReportsMissingPlugin)
{
    BinaryMessenger messenger;
    std::optional<PlatformError> error;
    auto sub = messenger.listen(QStringLiteral("test/none"), {},
                                {{}, [&](const PlatformError &e) { error = e; }, {}});
    // The missing handler is reported through the listener's error callback, and the test looks
    // for it only after a drain.
    test::drainEvents(1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QStringLiteral("missing_plugin"));
}
