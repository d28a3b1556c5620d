#include "framework/plugins/platform_exception.h"
#include "framework/plugins/preferences.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace orvat;

namespace {

// Whatever typed read succeeds, as a QVariant; invalid when none does.
QVariant anyValue(const Preferences &prefs, const QString &key)
{
    if (auto v = prefs.getBool(key))
        return *v;
    if (auto v = prefs.getInt(key))
        return *v;
    if (auto v = prefs.getDouble(key))
        return *v;
    if (auto v = prefs.getString(key))
        return *v;
    if (auto v = prefs.getStringList(key))
        return *v;
    return {};
}

class PreferencesTest : public ::testing::Test
{
protected:
    Preferences opened()
    {
        Preferences prefs(engine.messenger());
        test::runTask(prefs.open());
        return prefs;
    }

    // Memory and the store agree on keys, their order and their values.
    void expectMatchesStore(const Preferences &prefs)
    {
        EXPECT_EQ(prefs.keys(), engine.preferences().keys());
        for (const QString &key : engine.preferences().keys())
            EXPECT_EQ(anyValue(prefs, key), *engine.preferences().value(key)) << key.toStdString();
    }

    test::TestEngine engine;
};

} // namespace

TEST_F(PreferencesTest, TypedReadsNeverConvert)
{
    engine.preferences().seed({
        {QStringLiteral("bool"), true},
        {QStringLiteral("int"), 7},
        {QStringLiteral("double"), 3.0},
        {QStringLiteral("text"), QStringLiteral("7")},
        {QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("emptyList"), QStringList{}},
        {QStringLiteral("foreign"), QVariantMap{{QStringLiteral("x"), 1}}},
    });
    const Preferences prefs = opened();

    struct Case
    {
        const char *key;
        QVariant expected; // the one typed read that answers
        const char *type;
    };
    const Case cases[] = {
        {"bool", true, "bool"},
        {"int", qint64(7), "int"},
        {"double", 3.0, "double"},
        {"text", QStringLiteral("7"), "string"},
        {"list", QStringList{QStringLiteral("a"), QStringLiteral("b")}, "stringList"},
        {"emptyList", QStringList{}, "stringList"},
        {"foreign", {}, "none"},
        {"missing", {}, "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        const std::string type = c.type;
        EXPECT_EQ(prefs.getBool(key).has_value(), type == "bool");
        EXPECT_EQ(prefs.getInt(key).has_value(), type == "int");
        EXPECT_EQ(prefs.getDouble(key).has_value(), type == "double");
        EXPECT_EQ(prefs.getString(key).has_value(), type == "string");
        EXPECT_EQ(prefs.getStringList(key).has_value(), type == "stringList");
        EXPECT_EQ(anyValue(prefs, key), c.expected);
    }
    EXPECT_TRUE(prefs.contains(QStringLiteral("foreign")));
    EXPECT_FALSE(prefs.contains(QStringLiteral("missing")));
}

TEST_F(PreferencesTest, OpenLoadsOnceAndTriesAgainAfterAFailure)
{
    Preferences prefs(engine.messenger());
    EXPECT_THROW(prefs.getBool(QStringLiteral("k")), std::logic_error);
    EXPECT_THROW(test::runTask(prefs.setBool(QStringLiteral("k"), true)), std::logic_error);

    engine.preferences().failNext(QStringLiteral("getAll"));
    EXPECT_TRUE(test::thrownBy<PlatformException>(prefs.open()));
    EXPECT_FALSE(prefs.isOpen());

    engine.preferences().seed(QStringLiteral("k"), true);
    engine.preferences().clearCalls();
    auto first = prefs.open();
    auto second = Preferences(prefs).open(); // a copy shares the load
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    test::runTask(prefs.open());
    EXPECT_EQ(engine.preferences().methodsCalled(), QStringList{QStringLiteral("getAll")});
    EXPECT_EQ(prefs.getBool(QStringLiteral("k")), true);
}

TEST_F(PreferencesTest, WritesReachTheStoreAndSurviveAReopen)
{
    Preferences prefs = opened();
    EXPECT_TRUE(test::runTask(prefs.setBool(QStringLiteral("b"), true)));
    EXPECT_TRUE(test::runTask(prefs.setInt(QStringLiteral("i"), -(qint64(1) << 40))));
    EXPECT_TRUE(test::runTask(prefs.setDouble(QStringLiteral("d"), 0.25)));
    EXPECT_TRUE(test::runTask(prefs.setString(QStringLiteral("s"), QStringLiteral("协议"))));
    EXPECT_TRUE(test::runTask(prefs.setStringList(
        QStringLiteral("l"), {QStringLiteral("right"), QStringLiteral("0.5")})));
    EXPECT_TRUE(test::runTask(prefs.setString(QStringLiteral("gone"), QStringLiteral("x"))));
    EXPECT_TRUE(test::runTask(prefs.remove(QStringLiteral("gone"))));

    const Preferences reopened = opened();
    EXPECT_EQ(reopened.getBool(QStringLiteral("b")), true);
    EXPECT_EQ(reopened.getInt(QStringLiteral("i")), -(qint64(1) << 40));
    EXPECT_EQ(reopened.getDouble(QStringLiteral("d")), 0.25);
    EXPECT_EQ(reopened.getString(QStringLiteral("s")), QStringLiteral("协议"));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("l")),
              (QStringList{QStringLiteral("right"), QStringLiteral("0.5")}));
    EXPECT_FALSE(reopened.contains(QStringLiteral("gone")));
    expectMatchesStore(prefs);
    expectMatchesStore(reopened);
}

TEST_F(PreferencesTest, KeysKeepTheOrderTheyWereFirstStoredIn)
{
    engine.preferences().seed({{QStringLiteral("cache.1"), 1},
                               {QStringLiteral("other"), 2},
                               {QStringLiteral("cache.2"), 3},
                               {QStringLiteral("cache.3"), 4}});
    Preferences prefs = opened();

    // Writing a key again keeps its place; removing and writing moves it last.
    EXPECT_TRUE(test::runTask(prefs.setInt(QStringLiteral("cache.1"), 10)));
    EXPECT_TRUE(test::runTask(prefs.remove(QStringLiteral("cache.2"))));
    EXPECT_TRUE(test::runTask(prefs.setInt(QStringLiteral("cache.2"), 30)));
    EXPECT_TRUE(test::runTask(prefs.setInt(QStringLiteral("cache.4"), 40)));
    const QStringList expected{QStringLiteral("cache.1"), QStringLiteral("cache.3"),
                               QStringLiteral("cache.2"), QStringLiteral("cache.4")};
    EXPECT_EQ(prefs.keys(QStringLiteral("cache.")), expected);
    EXPECT_EQ(opened().keys(QStringLiteral("cache.")), expected);

    EXPECT_TRUE(test::runTask(prefs.clear(QStringLiteral("cache."))));
    EXPECT_EQ(prefs.keys(), QStringList{QStringLiteral("other")});
    EXPECT_TRUE(test::runTask(prefs.clear()));
    EXPECT_TRUE(prefs.keys().isEmpty());
    expectMatchesStore(prefs);
}

TEST_F(PreferencesTest, AFailedWriteReportsFalseAndReadsKeepMatchingTheStore)
{
    struct Case
    {
        const char *name;
        QCoro::Task<bool> (*write)(Preferences &);
    };
    const Case cases[] = {
        {"overwrite",
         [](Preferences &p) { return p.setString(QStringLiteral("a.1"), QStringLiteral("new")); }},
        {"new key", [](Preferences &p) { return p.setBool(QStringLiteral("a.9"), true); }},
        {"remove", [](Preferences &p) { return p.remove(QStringLiteral("a.1")); }},
        {"clear prefix", [](Preferences &p) { return p.clear(QStringLiteral("a.")); }},
        {"clear all", [](Preferences &p) { return p.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TestEngine fresh;
        fresh.preferences().seed({{QStringLiteral("a.1"), QStringLiteral("old")},
                                  {QStringLiteral("b"), 2},
                                  {QStringLiteral("a.2"), 2.5}});
        Preferences prefs(fresh.messenger());
        test::runTask(prefs.open());
        const QStringList keysBefore = prefs.keys();

        fresh.preferences().failNextWrite();
        EXPECT_FALSE(test::runTask(c.write(prefs)));
        EXPECT_EQ(prefs.keys(), keysBefore);
        EXPECT_EQ(prefs.getString(QStringLiteral("a.1")), QStringLiteral("old"));
        EXPECT_EQ(prefs.keys(), fresh.preferences().keys());

        // The store is not stuck: the same write goes through next time.
        EXPECT_TRUE(test::runTask(c.write(prefs)));
        EXPECT_EQ(prefs.keys(), fresh.preferences().keys());
    }
}

TEST_F(PreferencesTest, AWriteShowsAtOnceAndIsTakenBackWhenRefused)
{
    engine.preferences().seed(QStringLiteral("k"), QStringLiteral("old"));
    Preferences prefs = opened();
    engine.preferences().holdReplies();
    engine.preferences().failNextWrite();

    auto write = prefs.setString(QStringLiteral("k"), QStringLiteral("new"));
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("new"));
    engine.preferences().releaseReplies();
    EXPECT_FALSE(test::runTask(std::move(write)));
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("old"));
}

TEST_F(PreferencesTest, ConcurrentWritesToOneKeyEndInCallOrder)
{
    struct Case
    {
        bool firstFails;
        bool secondFails;
        const char *expected;
    };
    const Case cases[] = {
        {false, false, "second"},
        {true, false, "second"},
        {false, true, "first"},
        {true, true, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstFails << c.secondFails);
        test::TestEngine fresh;
        auto &store = fresh.preferences();
        store.seed(QStringLiteral("k"), QStringLiteral("old"));
        Preferences prefs(fresh.messenger());
        test::runTask(prefs.open());

        store.holdReplies();
        if (c.firstFails)
            store.failNextWrite();
        auto first = prefs.setString(QStringLiteral("k"), QStringLiteral("first"));
        if (c.secondFails)
            store.failNextWrite();
        auto second = prefs.setString(QStringLiteral("k"), QStringLiteral("second"));
        test::drainUntilIdle();
        EXPECT_EQ(store.callsOf(QStringLiteral("set")).size(), 1)
            << "the second write waits for the first";
        EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("second"));

        store.releaseReplies();
        EXPECT_EQ(test::runTask(std::move(first)), !c.firstFails);
        EXPECT_EQ(test::runTask(std::move(second)), !c.secondFails);
        EXPECT_EQ(prefs.getString(QStringLiteral("k")), QString::fromLatin1(c.expected));
        EXPECT_EQ(store.value(QStringLiteral("k")), QVariant(QString::fromLatin1(c.expected)));
    }
}

TEST_F(PreferencesTest, PendingWritesOverlayInCallOrder)
{
    engine.preferences().seed({{QStringLiteral("a.old"), 1}, {QStringLiteral("b"), 2}});
    Preferences prefs = opened();
    engine.preferences().holdReplies();

    auto set1 = prefs.setInt(QStringLiteral("a.1"), 1);
    auto clear = prefs.clear(QStringLiteral("a."));
    auto set2 = prefs.setInt(QStringLiteral("a.2"), 2);
    EXPECT_EQ(prefs.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a.2")}));
    EXPECT_FALSE(prefs.contains(QStringLiteral("a.1")));

    engine.preferences().releaseReplies();
    EXPECT_TRUE(test::runTask(std::move(set1)));
    EXPECT_TRUE(test::runTask(std::move(clear)));
    EXPECT_TRUE(test::runTask(std::move(set2)));
    EXPECT_EQ(prefs.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a.2")}));
    expectMatchesStore(prefs);
}

TEST_F(PreferencesTest, AFailingCallThrowsAndIsTakenBack)
{
    engine.preferences().seed(QStringLiteral("k"), 1);
    Preferences prefs = opened();
    engine.preferences().makeUnavailable();
    EXPECT_TRUE(test::thrownBy<PluginUnavailableException>(prefs.setInt(QStringLiteral("k"), 2)));
    EXPECT_TRUE(test::thrownBy<PluginUnavailableException>(prefs.remove(QStringLiteral("k"))));
    EXPECT_EQ(prefs.getInt(QStringLiteral("k")), 1);
    EXPECT_EQ(prefs.keys(), QStringList{QStringLiteral("k")});
}

TEST_F(PreferencesTest, NonFiniteDoublesAreRefusedBeforeSending)
{
    Preferences prefs = opened();
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(test::runTask(prefs.setDouble(QStringLiteral("d"), bad)),
                     std::invalid_argument);
    }
    EXPECT_TRUE(engine.preferences().callsOf(QStringLiteral("set")).isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("d")));
}

TEST(PreferencesWithoutPlugin, OpenIsUnavailable)
{
    BinaryMessenger bare;
    Preferences prefs(&bare);
    const auto error = test::thrownBy<PluginUnavailableException>(prefs.open());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), PluginUnavailableException::Reason::MissingPlugin);
    EXPECT_FALSE(prefs.isOpen());
}

TEST(PreferencesWithoutPlugin, AMalformedLoadFailsOpen)
{
    const QVariant answers[] = {
        QVariantMap{},                                           // not a list
        QVariantList{QStringLiteral("k")},                       // an entry that is not a map
        QVariantList{QVariantMap{{QStringLiteral("value"), 1}}}, // an entry without a key
    };
    for (const QVariant &answer : answers) {
        BinaryMessenger messenger;
        messenger.setMethodHandler(
            QStringLiteral("orvat/preferences"),
            [answer](const MethodCall &, MethodReply reply) { reply.success(answer); });
        Preferences prefs(&messenger);
        const auto error = test::thrownBy<PlatformException>(prefs.open());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QString::fromLatin1(kInvalidResultCode));
    }
}
