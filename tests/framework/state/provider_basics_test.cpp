/*
 * Tests provider families, where one declaration gives a separate provider for each argument. The
 * families here cover plain, state, notifier, state notifier and stream providers, with structs,
 * tuples, enums, numbers and strings as arguments. The tests reach members by argument, change one
 * and check that its neighbours keep their own state. A global counter tells a cached read from a
 * new build.
 */
#include "framework/state/provider.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace orvat;

namespace {

enum class Tab { Home, Mine };

struct ConversationKey
{
    QString kind;
    QString id;
    bool operator==(const ConversationKey &) const = default;
};
// Covers the same two fields as the equality above, so equal keys hash alike. A field added to the
// key has to be compared, and may be hashed, but must not be hashed alone.
size_t qHash(const ConversationKey &key, size_t seed)
{
    return qHashMulti(seed, key.kind, key.id);
}

// Shared by all keys of titleProvider and not reset by a fixture, so a test sets it to 0 before
// counting.
int builds = 0;

inline const ProviderFamily<QString, ConversationKey> titleProvider([](Ref &,
                                                                       const ConversationKey &key) {
    ++builds;
    return key.kind + QLatin1Char('/') + key.id;
});
inline const ProviderFamily<int, std::tuple<qint64, QString>>
    pairProvider([](Ref &, const std::tuple<qint64, QString> &arg) {
        // The number plus the length of the text: {40, "ab"} gives 40 + 2 = 42.
        return int(std::get<0>(arg)) + int(std::get<1>(arg).size());
    });
inline const StateProviderFamily<int, Tab> tabRevisionProvider([](Ref &, const Tab &) {
    return 0;
});

class Draft : public Notifier<QString>
{
public:
    explicit Draft(qint64 groupId)
        : m_groupId(groupId)
    {}
    void type(const QString &text) { setState(state() + text); }

protected:
    // A build starts from the prefix alone and ignores earlier text, so a rebuild discards what
    // was typed.
    QString build() override { return QStringLiteral("#%1:").arg(m_groupId); }

private:
    qint64 m_groupId;
};
// The argument goes to the notifier's constructor: 7 makes a draft that starts as "#7:".
inline const NotifierProviderFamily<Draft, qint64> draftProvider;

class Volume : public StateNotifier<int>
{
public:
    explicit Volume(int start)
        : StateNotifier(start)
    {}
    void louder() { setState(state() + 1); }
};
inline const StateNotifierProviderFamily<Volume, int> volumeProvider([](Ref &, const int &start) {
    return std::make_shared<Volume>(start);
});

inline const StreamProviderFamily<QString, QString> echoProvider([](Ref &, const QString &text) {
    return Stream<QString>::value(text);
});

// The `inline const auto` spelling of a declaration works too.
inline const auto answerProvider = Provider([](Ref &) { return 42; });

} // namespace

TEST(ProviderFamilies, MembersAreKeyedByEqualArguments)
{
    builds = 0;
    ProviderContainer c;
    const ConversationKey key{QStringLiteral("c2c"), QStringLiteral("10086")};
    EXPECT_EQ(c.read(titleProvider(key)), QStringLiteral("c2c/10086"));
    // A copy of the key is equal to it, so this finds the same member and the count stays at 1.
    EXPECT_EQ(c.read(titleProvider(ConversationKey{key})), QStringLiteral("c2c/10086"));
    EXPECT_EQ(builds, 1);
    // The id is the same and the kind differs, which is enough for another member.
    EXPECT_EQ(c.read(titleProvider({QStringLiteral("group"), QStringLiteral("10086")})),
              QStringLiteral("group/10086"));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(c.read(pairProvider({40, QStringLiteral("ab")})), 42);
    EXPECT_EQ(c.read(answerProvider), 42);
}

TEST(ProviderFamilies, EveryKindHasAFamily)
{
    ProviderContainer c;
    c.read(tabRevisionProvider(Tab::Mine).notifier()).update([](int v) { return v + 1; });
    EXPECT_EQ(c.read(tabRevisionProvider(Tab::Mine)), 1);
    EXPECT_EQ(c.read(tabRevisionProvider(Tab::Home)), 0);

    c.read(draftProvider(7).notifier()).type(QStringLiteral("hi"));
    EXPECT_EQ(c.read(draftProvider(7)), QStringLiteral("#7:hi"));
    EXPECT_EQ(c.read(draftProvider(8)), QStringLiteral("#8:"));

    c.read(volumeProvider(3).notifier()).louder();
    // The argument 3 was just the starting value. It still names this member after the state has
    // moved on to 4.
    EXPECT_EQ(c.read(volumeProvider(3)), 4);

    EXPECT_EQ(c.read(echoProvider(QStringLiteral("ping"))).value(), QStringLiteral("ping"));

    // Invalidating a family reaches every member.
    c.invalidate(draftProvider);
    EXPECT_EQ(c.read(draftProvider(7)), QStringLiteral("#7:"));
}
