/*
 * Checks that SecureStore keeps three outcomes apart for its callers: a stored value, an absent
 * key and a failure. The fixture runs it against the test engine's in-memory store, which the
 * tests seed, make fail, hold back or inspect directly, so the caller's result and the stored
 * state can be compared. Tasks are driven to their end by runTask, or by thrownBy where an
 * exception is the expected outcome. The last test uses a bare messenger with its own handler
 * instead, to send answers of a chosen wrong shape.
 */
#include "framework/plugins/platform_exception.h"
#include "framework/plugins/secure_store.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

class SecureStoreTest : public ::testing::Test
{
protected:
    // Declared before the store because the store's initializer calls engine.messenger(). Members
    // are destroyed in reverse, so the engine outlasts the store.
    test::TestEngine engine;
    SecureStore store{engine.messenger()};
};

const QString kSession = QStringLiteral("orvat_session_v1");

} // namespace

TEST_F(SecureStoreTest, RoundTripsAndAbsentIsNotAnError)
{
    EXPECT_EQ(test::runTask(store.read(kSession)), std::nullopt);

    test::runTask(store.write(kSession, QStringLiteral("{\"version\":1}")));
    // The null QString checks that a key with no text still counts as written.
    test::runTask(store.write(QStringLiteral("empty"), QString()));
    EXPECT_EQ(test::runTask(store.read(kSession)), QStringLiteral("{\"version\":1}"));
    // An empty optional is unequal to any QString, so this passes only if the key is present. Null
    // and empty QStrings compare equal, so either form is accepted.
    EXPECT_EQ(test::runTask(store.read(QStringLiteral("empty"))), QString())
        << "an empty value is present, not absent";
    EXPECT_EQ(test::runTask(store.readAll()),
              (QMap<QString, QString>{{kSession, QStringLiteral("{\"version\":1}")},
                                      {QStringLiteral("empty"), QString()}}));

    test::runTask(store.remove(kSession));
    // Removing a key that was never written must end normally; an exception from the task would
    // come out of runTask and fail the test.
    test::runTask(store.remove(QStringLiteral("never-written")));
    EXPECT_EQ(test::runTask(store.read(kSession)), std::nullopt);
    // The "empty" key is still stored here, so there is something left for removeAll to delete.
    test::runTask(store.removeAll());
    EXPECT_TRUE(engine.secureStore().contents().isEmpty());
}

TEST_F(SecureStoreTest, AFailingKeychainThrowsInsteadOfReadingAsAbsent)
{
    // Seeded in the fake itself, so that each failing call below has a value it could wrongly
    // change.
    engine.secureStore().seed(kSession, QStringLiteral("stored"));
    using Failure = void (test::InMemorySecureStore::*)(PlatformError);
    struct Case
    {
        const char *name;
        Failure inject;
        // A plain function pointer is enough because the lambdas capture nothing; kSession is at
        // namespace scope. The two reads are wrapped in coroutines that drop their value, so all
        // the rows share the type QCoro::Task<>.
        QCoro::Task<> (*run)(SecureStore &);
    };
    const Case cases[] = {
        {"read", &test::InMemorySecureStore::failNextRead,
         [](SecureStore &s) -> QCoro::Task<> { co_await s.read(kSession); }},
        {"write", &test::InMemorySecureStore::failNextWrite,
         [](SecureStore &s) { return s.write(kSession, QStringLiteral("new")); }},
        {"delete", &test::InMemorySecureStore::failNextDelete,
         [](SecureStore &s) { return s.remove(kSession); }},
        {"readAll", &test::InMemorySecureStore::failNextReadAll,
         [](SecureStore &s) -> QCoro::Task<> { co_await s.readAll(); }},
        {"deleteAll", &test::InMemorySecureStore::failNextDeleteAll,
         [](SecureStore &s) { return s.removeAll(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (engine.secureStore().*c.inject)(test::FakePlugin::injectedFailure());
        const auto error = test::thrownBy<PlatformException>(c.run(store));
        // Fatal, since the next line dereferences the optional.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QStringLiteral("failure"));
        EXPECT_EQ(engine.secureStore().value(kSession), QStringLiteral("stored"))
            << "a failed operation changes nothing";
    }
    // The injected failures are used up by now, so a plain read works again without any reset.
    EXPECT_EQ(test::runTask(store.read(kSession)), QStringLiteral("stored"));
}

TEST_F(SecureStoreTest, NoKeyringIsUnavailableNotAbsent)
{
    // Here the plug-in answers but its service does not, which must be told apart from the
    // messenger without a plug-in below.
    engine.secureStore().makeUnavailable();
    const auto error = test::thrownBy<PluginUnavailableException>(store.read(kSession));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), PluginUnavailableException::Reason::ServiceUnavailable);

    // Nothing is registered on this messenger, so the same read ends with MissingPlugin instead of
    // ServiceUnavailable.
    BinaryMessenger bare;
    SecureStore unregistered(&bare);
    const auto missing = test::thrownBy<PluginUnavailableException>(unregistered.read(kSession));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->reason(), PluginUnavailableException::Reason::MissingPlugin);
}

TEST_F(SecureStoreTest, OperationsRunOneAtATimeInCallOrder)
{
    engine.secureStore().holdReplies();
    // The three tasks are created before any is awaited, so their order can only come from the
    // order of the calls.
    auto write = store.write(kSession, QStringLiteral("a"));
    auto remove = store.remove(kSession);
    auto read = store.read(kSession);
    test::drainUntilIdle();
    // With the reply to the write held, the delete and the read have not even reached the plug-in.
    EXPECT_EQ(engine.secureStore().methodsCalled(), QStringList{QStringLiteral("write")});

    engine.secureStore().releaseReplies();
    test::runTask(std::move(write));
    test::runTask(std::move(remove));
    // The read sees the delete's effect. Had it overtaken the delete, it would have returned "a".
    EXPECT_EQ(test::runTask(std::move(read)), std::nullopt);
    EXPECT_EQ(
        engine.secureStore().methodsCalled(),
        (QStringList{QStringLiteral("write"), QStringLiteral("delete"), QStringLiteral("read")}));
}

TEST_F(SecureStoreTest, AFailedOperationDoesNotStopTheNext)
{
    engine.secureStore().failNextWrite();
    auto failing = store.write(kSession, QStringLiteral("a"));
    // Requested before the first write's failure has been seen, so it must still run after a
    // predecessor that threw.
    auto next = store.write(kSession, QStringLiteral("b"));
    EXPECT_THROW(test::runTask(std::move(failing)), PlatformException);
    test::runTask(std::move(next));
    EXPECT_EQ(engine.secureStore().value(kSession), QStringLiteral("b"));
}

TEST(SecureStoreAnswers, OfTheWrongShapeAreInvalid)
{
    struct Case
    {
        const char *method;
        QVariant answer;
    };
    // A read must answer with text, so 5 is wrong. A readAll must answer with a map of texts: the
    // list is the wrong container, and the last map holds the number 1 where a text belongs.
    const Case cases[] = {
        {"read", 5},
        {"readAll", QVariantList{}},
        {"readAll", QVariantMap{{QStringLiteral("k"), 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        BinaryMessenger messenger;
        // A local copy that the handler can capture by value and hand out when the call arrives.
        const QVariant answer = c.answer;
        messenger.setMethodHandler(
            QStringLiteral("orvat/secure_storage"),
            [answer](const MethodCall &, MethodReply reply) { reply.success(answer); });
        SecureStore store(&messenger);
        std::optional<PlatformException> error;
        // The two calls return tasks of different types, so they cannot share one expression; both
        // end as the same optional exception.
        if (qstrcmp(c.method, "read") == 0)
            error = test::thrownBy<PlatformException>(store.read(kSession));
        else
            error = test::thrownBy<PlatformException>(store.readAll());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QString::fromLatin1(kInvalidResultCode));
    }
}
