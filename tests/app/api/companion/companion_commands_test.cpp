/*
 * Tests the runner that sends a companion write under an idempotency key, and the store of pending
 * payments. RunnerWorld supplies a cancel of booking 101 that goes through
 * CompanionCommands::execute to the repository and on to the fake server. A test then compares
 * three views of one command: the task's result, the state held by the provider, and the keys the
 * server received. Held replies keep a command in flight while the test taps again, moves the
 * clock or signs in as someone else.
 */
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_pending_payments.h"
#include "app/core/errors/format_exception.h"
#include "companion_world.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/wait_until.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kCancel = kCompanionV1 + QStringLiteral("/bookings/101/cancel");

// OrderedJson keeps the fields in the order they are set here. The expected body and command key
// are compared as text, so swapping the two assignments would break those checks.
OrderedJson cancelBody(qint64 version, const char *reason = "行程有变")
{
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = version;
    body["reason"] = reason;
    return body;
}

// Opens the companion gate on construction, so a test has only the replies to its own command left
// to script.
struct RunnerWorld : CompanionWorld
{
    using Repo = std::shared_ptr<CompanionRepository>;

    RunnerWorld() { allowCompanion(); }

    // Reads the notifier from the container at each call, so after another sign-in it gives the
    // new account's runner and not the old one.
    CompanionCommands &commands() { return container.read(companionCommandsProvider.notifier()); }
    AsyncValue<std::monostate> state() { return container.read(companionCommandsProvider); }

    // The booking's cancel action through the runner, as the booking page sends it.
    QCoro::Task<std::optional<std::monostate>> cancel(qint64 version,
                                                      const char *reason = "行程有变")
    {
        // cancel is an ordinary function, not a coroutine: its locals are gone once it returns the
        // task. The run therefore captures the repository and body by value.
        const Repo repo = repository();
        const OrderedJson body = cancelBody(version, reason);
        auto run = [repo, body](QString key) {
            return repo->bookingAction(QStringLiteral("101"), QStringLiteral("cancel"), body, key);
        };
        // The body goes in twice, once for the runner to derive the key from and once inside run
        // to be sent. Both must be the same value, or a key would stand for a write other than the
        // one sent.
        return commands().execute(QStringLiteral("101-cancel"), body, run);
    }

    QList<QByteArray> sentKeys()
    {
        // One entry for each cancel the server received, in order of arrival. A request without
        // the header adds an empty entry, which isUuidV4 then rejects.
        QList<QByteArray> keys;
        for (const RecordedRequest &r : server.requestsTo("POST", kCancel))
            keys.append(r.header("idempotency-key").value_or(QByteArray()));
        return keys;
    }
};

bool isUuidV4(const QByteArray &key)
{
    // Accepts lower-case hex only, with 4 leading the third group and 8, 9, a or b leading the
    // fourth.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return v4.match(QString::fromLatin1(key)).hasMatch();
}

TEST(CompanionCommands, AKeyIsKeptForOneBodyUntilItSucceeds)
{
    RunnerWorld w;
    // The queued reply is used up by the first request; the standing one below answers those that
    // follow.
    w.server.enqueue("POST", kCancel, FakeReply::held());
    w.server.on("POST", kCancel, FakeReply::envelope(nullptr));

    // The first try times out: the outcome is unknown, the key stays.
    auto first = w.cancel(4);
    // The clock may move only after the request has reached the server, so that the five minutes
    // run against a request in flight.
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    EXPECT_TRUE(w.commands().isBusy());
    w.clock->advance(std::chrono::minutes(5));
    // A failed command does not throw from its task. It gives an empty optional, and the error is
    // found in the provider's state.
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);
    const AsyncValue<std::monostate> failed = w.state();
    ASSERT_TRUE(failed.hasError());
    EXPECT_TRUE(companionCommandOutcomeUnknown(failed.error()));

    EXPECT_TRUE(runTask(w.cancel(4)).has_value()); // the same body again: succeeds
    EXPECT_FALSE(w.state().hasError());
    EXPECT_TRUE(runTask(w.cancel(4)).has_value());             // after a success: a new write
    EXPECT_TRUE(runTask(w.cancel(5)).has_value());             // another version: another write
    EXPECT_TRUE(runTask(w.cancel(5, "另有安排")).has_value()); // another reason too

    // In order: the timed-out try, its retry, the repeat after a success, version 5, and version 5
    // with another reason. Only the first two share a key.
    const QList<QByteArray> keys = w.sentKeys();
    ASSERT_EQ(keys.size(), 5);
    for (const QByteArray &key : keys)
        EXPECT_TRUE(isUuidV4(key)) << key.constData();
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[2], keys[1]);
    EXPECT_NE(keys[3], keys[2]);
    EXPECT_NE(keys[4], keys[3]);
    // The body sent is the body the key was made of, byte for byte.
    EXPECT_EQ(w.server.requestsTo("POST", kCancel)[3].body,
              QByteArray(R"({"expected_version":5,"reason":"行程有变"})"));
    // The command key is the operation name, a colon and the compact JSON of the body; with no
    // body, the word null takes its place.
    EXPECT_EQ(CompanionCommands::commandKey(QStringLiteral("101-cancel"), cancelBody(5)),
              QStringLiteral(R"(101-cancel:{"expected_version":5,"reason":"行程有变"})"));
    EXPECT_EQ(CompanionCommands::commandKey(QStringLiteral("payment-query-p1"), std::nullopt),
              QStringLiteral("payment-query-p1:null"));
}

TEST(CompanionCommands, OneCommandAtATime)
{
    RunnerWorld w;
    w.server.on("POST", kCancel, FakeReply::held());
    auto first = w.cancel(4);
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));

    // A second tap while the first runs: none, nothing sent.
    EXPECT_EQ(runTask(w.cancel(4)), std::nullopt);
    // Another version and reason are turned away as well: the runner is busy as a whole, not just
    // for one body.
    EXPECT_EQ(runTask(w.cancel(9, "别的")), std::nullopt);
    EXPECT_EQ(w.server.count("POST", kCancel), 1);

    // Dismissing while loading leaves it loading.
    w.commands().dismissError();
    EXPECT_TRUE(w.state().isLoading());

    // The refused taps must not have disturbed the first command, which still finishes with its
    // own result.
    w.server.release(FakeReply::envelope(nullptr));
    EXPECT_TRUE(runTask(std::move(first)).has_value());
    EXPECT_FALSE(w.state().isLoading());
    EXPECT_FALSE(w.state().hasError());
}

TEST(CompanionCommands, FailuresOfAnyKindAreCaughtAndShownUntilDismissed)
{
    RunnerWorld w;
    CompanionCommands &commands = w.commands();

    // A run that throws before it has a task, and one that fails inside it.
    auto throwsAtOnce = [](QString) -> QCoro::Task<int> { throw std::runtime_error("boom"); };
    // The lambda holds no co_await or co_return, so it is an ordinary function and the exception
    // leaves the call itself. The runner has to catch it there too, not only while awaiting a
    // task.
    EXPECT_EQ(runTask(commands.execute(QStringLiteral("op"), std::nullopt, throwsAtOnce)),
              std::nullopt);
    // An error of a foreign type is shown as a general text; its own "boom" does not reach the
    // user.
    EXPECT_EQ(companionErrorText(w.state().error()),
              QStringLiteral("暂时无法完成操作，请刷新状态后重试"));

    w.server.on(
        "POST", kCancel,
        FakeReply::envelope(nullptr, 40001, QStringLiteral("订单状态已变化，请刷新后重试")));
    // For code 40001 the server's own message is shown, and the outcome counts as known.
    EXPECT_EQ(runTask(w.cancel(4)), std::nullopt);
    const AsyncValue<std::monostate> refused = w.state();
    ASSERT_TRUE(refused.hasError());
    EXPECT_FALSE(companionCommandOutcomeUnknown(refused.error()));
    EXPECT_EQ(companionErrorText(refused.error()), QStringLiteral("订单状态已变化，请刷新后重试"));

    commands.dismissError();
    EXPECT_FALSE(w.state().hasError());
    EXPECT_FALSE(w.state().isLoading());

    // The next command clears a standing error as it starts.
    w.server.on("POST", kCancel, FakeReply::envelope(nullptr, 50304, QStringLiteral("渠道维护")));
    // Code 50304 is treated differently: the server's message gives way to a fixed text that sends
    // the user to the records to check what happened.
    EXPECT_EQ(runTask(w.cancel(4)), std::nullopt);
    EXPECT_EQ(companionErrorText(w.state().error()),
              QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。"));
    w.server.on("POST", kCancel, FakeReply::held());
    auto next = w.cancel(4);
    // Checked before any wait, so execute must have set the loading state and dropped the old
    // error by the time it returns its task.
    EXPECT_TRUE(w.state().isLoading());
    EXPECT_FALSE(w.state().hasError());
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    w.server.release(FakeReply::envelope(nullptr));
    EXPECT_TRUE(runTask(std::move(next)).has_value());
}

TEST(CompanionCommands, OutcomeIsKnownOnlyWhenNothingWasDone)
{
    // The code is optional, so the table can include a business error that carries none.
    const auto business = [](std::optional<qint64> code) {
        return ApiException(ApiExceptionType::business, QStringLiteral("x"),
                            ApiException::Details{code, {}, {}, {}, {}});
    };
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        bool unknown;
    };
    // The business rows mark out the range: 40000 and 49999 are known refusals, while 39999, just
    // below, is not. 40902 lies inside the range and still counts as unknown.
    const Case cases[] = {
        {"business 40001", std::make_exception_ptr(business(40001)), false},
        {"business 40000", std::make_exception_ptr(business(40000)), false},
        {"business 49999", std::make_exception_ptr(business(49999)), false},
        {"business 40902", std::make_exception_ptr(business(40902)), true},
        {"business 50304", std::make_exception_ptr(business(50304)), true},
        {"business 39999", std::make_exception_ptr(business(39999)), true},
        {"business without a code", std::make_exception_ptr(business(std::nullopt)), true},
        {"unauthorized", std::make_exception_ptr(ApiException::business(40101, "x", 200, {})),
         false},
        {"connection",
         std::make_exception_ptr(ApiException(ApiExceptionType::connection, QStringLiteral("x"))),
         true},
        {"timeout",
         std::make_exception_ptr(ApiException(ApiExceptionType::timeout, QStringLiteral("x"))),
         true},
        {"cancelled",
         std::make_exception_ptr(ApiException(ApiExceptionType::cancelled, QStringLiteral("x"))),
         true},
        {"a format error", std::make_exception_ptr(FormatException(QStringLiteral("x"))), true},
        {"not an exception at all", std::make_exception_ptr(42), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The function takes an exception_ptr, which can hold any thrown value. The int 42 must
        // come out as unknown, not escape as an exception.
        EXPECT_EQ(companionCommandOutcomeUnknown(c.error), c.unknown);
    }
}

TEST(CompanionCommands, ARunnerEndsWithItsSessionIdentity)
{
    RunnerWorld w;
    w.server.on("POST", kCancel, FakeReply::held());
    const std::shared_ptr<CompanionRepository> repo = w.repository();
    const OrderedJson body = cancelBody(4);
    auto run = [repo, body](QString key) {
        return repo->bookingAction(QStringLiteral("101"), QStringLiteral("cancel"), body, key);
    };
    auto pending = w.commands().execute(QStringLiteral("101-cancel"), body, run);
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));

    // Signing in comes after the wait, so the write has already been sent when the identity
    // changes.
    w.signIn(companionUser("43"));
    // The write goes on (it was sent), but its answer belongs to nobody now.
    w.server.release(FakeReply::envelope(nullptr));
    EXPECT_EQ(runTask(std::move(pending)), std::nullopt);
    // This state is read after the sign-in and shows the new account's runner at rest, with
    // neither the loading nor the result of the old command.
    EXPECT_EQ(w.state(), AsyncValue<std::monostate>::data({}));

    // The new account's runner keeps no key of the old one.
    w.server.on("POST", kCancel, FakeReply::envelope(nullptr));
    // Operation and body match the first account's, so a key carried over would show up as a
    // repeat.
    EXPECT_TRUE(runTask(w.cancel(4)).has_value());
    const QList<QByteArray> keys = w.sentKeys();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_NE(keys[0], keys[1]);
}

} // namespace

namespace {

TEST(CompanionPendingPaymentsTest, ForgetsOneBookingAndEndsWithTheIdentity)
{
    // The map goes from booking id to payment id.
    CompanionPendingPayments payments({{QStringLiteral("101"), QStringLiteral("p1")},
                                       {QStringLiteral("102"), QStringLiteral("p2")}});
    payments.forget(QStringLiteral("101"));
    // Forgetting a booking that is not in the map changes nothing.
    payments.forget(QStringLiteral("999"));
    EXPECT_EQ(payments.state(),
              (QMap<QString, QString>{{QStringLiteral("102"), QStringLiteral("p2")}}));

    CompanionWorld w;
    auto watching = w.container.listen(companionPendingPaymentsProvider, [](const auto &) {});
    const CompanionPendingPayments &first =
        w.container.read(companionPendingPaymentsProvider.notifier());
    EXPECT_TRUE(first.state().isEmpty());
    // The lifetime is copied out before the sign-in. It can still be asked afterwards, when the
    // reference to the first notifier should no longer be used.
    const NotifierLifetime firstAlive = first.lifetime();
    w.signIn(companionUser("43"));
    EXPECT_TRUE(firstAlive.isDisposed());
    // A fresh read gives a notifier that is alive, so the provider has built a new one for the new
    // identity.
    EXPECT_FALSE(
        w.container.read(companionPendingPaymentsProvider.notifier()).lifetime().isDisposed());
}

} // namespace
