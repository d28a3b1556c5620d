/*
 * Checks that overrides given to a ProviderContainer's constructor replace what a provider yields
 * in that container, for plain values, builders, family members and notifiers. The provider
 * objects are shared constants, while the overrides and the state belong to a container, so a
 * second container still sees the original builders. Dependents need no change: they watch the
 * same provider and receive the replacement.
 */
#include "framework/state/provider.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

class Repository
{
public:
    virtual ~Repository() = default;
    virtual QString name() const { return QStringLiteral("network"); }
};
class FakeRepository : public Repository
{
public:
    QString name() const override { return QStringLiteral("fake"); }
};

inline const Provider<std::shared_ptr<Repository>> repositoryProvider([](Ref &) {
    return std::make_shared<Repository>();
});
inline const Provider<QString> repositoryNameProvider([](Ref &ref) {
    return ref.watch(repositoryProvider)->name();
});

inline const StateProvider<QString> deviceIdProvider(QString{});
inline const Provider<QString> headerProvider([](Ref &ref) {
    return QStringLiteral("X-Device-Id: ") + ref.watch(deviceIdProvider);
});

inline const ProviderFamily<int, int> squareProvider([](Ref &, const int &n) { return n * n; });

// Parameters are taken by value so that the coroutine frame owns them. Nothing is awaited and
// QCoro starts tasks at once, so the title is ready on the first read.
static QCoro::Task<QString> loadTitle(Ref, qint64 id)
{
    co_return QStringLiteral("title %1").arg(id);
}
inline const FutureProviderFamily<QString, qint64> titleProvider(loadTitle);

class Greeter : public Notifier<QString>
{
public:
    virtual QString greet() const { return QStringLiteral("hello ") + state(); }

protected:
    QString build() override { return QStringLiteral("world"); }
};
class FakeGreeter : public Greeter
{
public:
    QString greet() const override { return QStringLiteral("fake"); }
};
inline const NotifierProvider<Greeter> greeterProvider;

} // namespace

TEST(ProviderOverride, ValueAndBuilderOverridesReachDependents)
{
    ProviderContainer c({
        repositoryProvider.overrideWith([](Ref &) -> std::shared_ptr<Repository> {
            // The lambda states its return type because make_shared yields a pointer to the
            // derived class.
            return std::make_shared<FakeRepository>();
        }),
        deviceIdProvider.overrideWithValue(QStringLiteral("orvat-1-ff")),
    });
    EXPECT_EQ(c.read(repositoryNameProvider), QStringLiteral("fake"));
    EXPECT_EQ(c.read(headerProvider), QStringLiteral("X-Device-Id: orvat-1-ff"));

    // An overridden settable value is still settable.
    c.read(deviceIdProvider.notifier()).setState(QStringLiteral("x"));
    EXPECT_EQ(c.read(headerProvider), QStringLiteral("X-Device-Id: x"));

    // Other containers are untouched.
    ProviderContainer plain;
    EXPECT_EQ(plain.read(repositoryNameProvider), QStringLiteral("network"));
}

TEST(ProviderOverride, FamiliesCanBeOverriddenWholeOrPerMember)
{
    ProviderContainer c({
        squareProvider.overrideWith([](Ref &, const int &n) { return -n; }),
        squareProvider(3).overrideWithValue(100),
        titleProvider(7).overrideWithValue(QStringLiteral("pinned")),
    });
    // The member override wins over the family's: 3 gives 100, not -3, while 2 still goes through
    // the family override.
    EXPECT_EQ(c.read(squareProvider(2)), -2);
    EXPECT_EQ(c.read(squareProvider(3)), 100);
    EXPECT_EQ(c.read(titleProvider(7)).value(), QStringLiteral("pinned"));
    EXPECT_EQ(c.read(titleProvider(8)).value(), QStringLiteral("title 8"));
}

TEST(ProviderOverride, ANotifierCanBeReplacedByASubclass)
{
    ProviderContainer c(
        {greeterProvider.overrideWith([] { return std::make_shared<FakeGreeter>(); })});
    EXPECT_EQ(c.read(greeterProvider.notifier()).greet(), QStringLiteral("fake"));
    // FakeGreeter replaces only greet(); the state still comes from the inherited build().
    EXPECT_EQ(c.read(greeterProvider), QStringLiteral("world"));
}

TEST(ProviderOverride, OverridingTheSameProviderTwiceIsRefused)
{
    // The duplicate is reported while the container is constructed, rather than letting the later
    // value win.
    EXPECT_THROW(ProviderContainer({deviceIdProvider.overrideWithValue(QStringLiteral("a")),
                                    deviceIdProvider.overrideWithValue(QStringLiteral("b"))}),
                 std::logic_error);
}
