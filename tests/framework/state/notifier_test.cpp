/*
 * Tests state kept by objects with methods: notifiers that stay the same object across rebuilds,
 * state notifiers that are made anew, and async notifiers whose build is a coroutine. Several of
 * them watch generationProvider, so a test forces a rebuild by setting one number. Builds and
 * disposals are written to a global journal, which the fixture clears before each test. Async work
 * sleeps on a virtual clock, which lets a test dispose a provider between the start and the end of
 * a load or a save.
 */
#include "framework/async/virtual_clock.h"
#include "framework/state/provider.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

// Global so that it outlives the notifiers: some entries are written while or after a provider is
// disposed.
QStringList journal;

inline const StateProvider<int> generationProvider(0);
inline const Provider<VirtualClock *> clockProvider([](Ref &) -> VirtualClock * {
    throw std::logic_error("no clock in this container");
});

// The defaulted equality is what lets the notifier see that a state has not changed and stay
// silent.
struct Session
{
    int generation = 0;
    QString user;
    bool operator==(const Session &) const = default;
};

class SessionStore : public Notifier<Session>
{
public:
    // Keeps the generation of the current state, so signing in does not undo what the last build
    // took from generationProvider.
    void signIn(const QString &user) { setState({state().generation, user}); }
    // Sets the state to what it already is, which exercises the case of an equal state.
    void setGenerationFromOutside() { setState(state()); }

protected:
    Session build() override
    {
        journal << QStringLiteral("build");
        // Belongs to this one build and runs before the next starts, so a rebuild gives build,
        // dispose, build.
        ref().onDispose([] { journal << QStringLiteral("dispose"); });
        // A rebuild keeps the signed-in user and takes the new generation.
        const Session *previous = stateOrNull();
        // The first build has no previous state and starts with an empty user. Later, {0, "u1"}
        // with generation 1 becomes {1, "u1"}.
        return {ref().watch(generationProvider), previous ? previous->user : QString()};
    }
};
inline const NotifierProvider<SessionStore> sessionStoreProvider;

// Gets the generation through its constructor, so a new generation can take effect only by making
// a new object, which drops the state of the old one.
class Playback : public StateNotifier<QString>
{
public:
    explicit Playback(int generation)
        : StateNotifier(QStringLiteral("idle %1").arg(generation))
    {}
    void play() { setState(QStringLiteral("playing")); }
};
inline const StateNotifierProvider<Playback> playbackProvider([](Ref &ref) {
    return std::make_shared<Playback>(ref.watch(generationProvider));
});

class BadBuild : public Notifier<int>
{
protected:
    int build() override
    {
        // The state does not exist until build() has returned, so setting it here is reported as a
        // logic error.
        setState(1);
        return 0;
    }
};
inline const NotifierProvider<BadBuild> badBuildProvider;

// Fails to build until the generation moves on; set() works meanwhile.
class FlakyCounter : public Notifier<int>
{
public:
    void set(int value) { setState(value); }

protected:
    int build() override
    {
        // The watch comes before the throw, so even a failed build depends on the generation and
        // can be tried again when that changes.
        if (ref().watch(generationProvider) == 0)
            throw std::runtime_error("not ready");
        return 0;
    }
};
inline const NotifierProvider<FlakyCounter> flakyCounterProvider;

// Loads a profile text after 100 ms; rename() saves after 50 ms.
class ProfileEditor : public AsyncNotifier<QString>
{
public:
    // The default id serves the providers without an argument; the family passes its argument here
    // instead.
    explicit ProfileEditor(QString id = QStringLiteral("me"))
        : m_id(std::move(id))
    {}

    QCoro::Task<bool> rename(QString name)
    {
        // Taken before the sleep and kept in the coroutine, because afterwards the notifier may be
        // disposed and its members must not be used until this has been checked.
        const auto alive = lifetime();
        VirtualClock *clock = ref().read(clockProvider);
        // Shows the save in progress while keeping the old value readable.
        setState(state().reloading());
        co_await clock->sleep(50ms);
        // Leaves without touching the state or m_id, and tells the caller that the new name was
        // not applied.
        if (!alive)
            co_return false;
        setValue(m_id + QLatin1Char(':') + name);
        co_return true;
    }

protected:
    QCoro::Task<QString> build() override
    {
        VirtualClock *clock = ref().watch(clockProvider);
        // Copied before the sleep, so the text names the generation this load started with.
        const int generation = ref().watch(generationProvider);
        ++builds;
        co_await clock->sleep(100ms);
        // The object is still valid here even when disposed meanwhile.
        if (isDisposed())
            journal << QStringLiteral("build finished after disposal");
        co_return m_id + QStringLiteral(":loaded %1").arg(generation);
    }

public:
    // Counts the builds of one object, so a value of 2 also shows that the object was kept across
    // the rebuild.
    int builds = 0;

private:
    QString m_id;
};
inline const AsyncNotifierProvider<ProfileEditor> profileEditorProvider;
inline const AsyncNotifierProvider<ProfileEditor> autoProfileEditorProvider(AutoDispose);
inline const AsyncNotifierProviderFamily<ProfileEditor, QString> profileByIdProvider(AutoDispose);

class Notifiers : public ::testing::Test
{
protected:
    void SetUp() override { journal.clear(); }
    VirtualClock clock;
    // Holds a pointer to the clock, so it is declared after it and destroyed before it.
    ProviderContainer c{{clockProvider.overrideWithValue(&clock)}};
};

} // namespace

TEST_F(Notifiers, ANotifierKeepsItsObjectAcrossRebuilds)
{
    SessionStore &store = c.read(sessionStoreProvider.notifier());
    int notified = 0;
    auto sub = c.listen(sessionStoreProvider, [&](const Session &) { ++notified; });
    store.signIn(QStringLiteral("u1"));
    EXPECT_EQ(c.read(sessionStoreProvider), (Session{0, "u1"}));
    store.setGenerationFromOutside(); // the same state: nobody hears of it
    // One call for signIn; setting the equal state added none.
    EXPECT_EQ(notified, 1);

    c.read(generationProvider.notifier()).setState(1);
    EXPECT_EQ(&c.read(sessionStoreProvider.notifier()), &store);
    EXPECT_EQ(c.read(sessionStoreProvider), (Session{1, "u1"}));
    EXPECT_EQ(journal, (QStringList{"build", "dispose", "build"}));
    EXPECT_EQ(notified, 2);
}

TEST_F(Notifiers, AStateNotifierIsMadeAgainOnRebuild)
{
    Playback *first = &c.read(playbackProvider.notifier());
    const auto firstAlive = first->lifetime();
    first->play();
    EXPECT_EQ(c.read(playbackProvider), QStringLiteral("playing"));
    c.read(generationProvider.notifier()).setState(2);
    // The new object starts from its constructor's text, so "playing" is lost with the old one.
    EXPECT_EQ(c.read(playbackProvider), QStringLiteral("idle 2"));
    EXPECT_NE(&c.read(playbackProvider.notifier()), first);
    // The handle was taken from the first object and turns false when that object is replaced.
    EXPECT_FALSE(firstAlive);
    first->play(); // ignored: it was disposed
    EXPECT_EQ(c.read(playbackProvider), QStringLiteral("idle 2"));
}

TEST_F(Notifiers, SettingStateInsideBuildIsAnError)
{
    EXPECT_THROW(c.read(badBuildProvider), std::logic_error);
}

TEST_F(Notifiers, AFailedBuildLeavesTheNotifierUsable)
{
    EXPECT_THROW(c.read(flakyCounterProvider), std::runtime_error);
    // The notifier object can still be had after its build threw, and setting a state replaces the
    // stored error by a value.
    c.read(flakyCounterProvider.notifier()).set(5);
    EXPECT_EQ(c.read(flakyCounterProvider), 5);
}

TEST_F(Notifiers, AnAsyncNotifierLoadsAndItsMethodsUpdateTheState)
{
    auto sub = c.listen(profileEditorProvider, [](const AsyncValue<QString> &) {});
    EXPECT_TRUE(c.read(profileEditorProvider).isLoading());
    clock.advance(100ms);
    EXPECT_EQ(c.read(profileEditorProvider).value(), QStringLiteral("me:loaded 0"));

    auto &editor = c.read(profileEditorProvider.notifier());
    auto renamed = editor.rename(QStringLiteral("Lin"));
    // rename() has already run up to its sleep, so the reloading state shows before any time
    // passes.
    EXPECT_TRUE(c.read(profileEditorProvider).isReloading());
    clock.advance(50ms);
    EXPECT_TRUE(test::runTask(std::move(renamed)));
    EXPECT_EQ(c.read(profileEditorProvider).value(), QStringLiteral("me:Lin"));

    // A watched change runs build() again on the same object.
    c.read(generationProvider.notifier()).setState(3);
    // The rebuild is still sleeping, so the renamed value stays until the load replaces it 100 ms
    // later.
    EXPECT_EQ(c.read(profileEditorProvider).value(), QStringLiteral("me:Lin"));
    clock.advance(100ms);
    EXPECT_EQ(c.read(profileEditorProvider).value(), QStringLiteral("me:loaded 3"));
    EXPECT_EQ(editor.builds, 2);
}

TEST_F(Notifiers, ADisposedAsyncNotifierPublishesNothing)
{
    // Held in an optional so that the test can end the subscription at a chosen moment with
    // reset().
    std::optional<ProviderSubscription> sub =
        c.listen(autoProfileEditorProvider, [](const AsyncValue<QString> &) {});
    clock.advance(100ms);
    auto &editor = c.read(autoProfileEditorProvider.notifier());
    auto renamed = editor.rename(QStringLiteral("Lin"));
    sub.reset();
    // Lets the automatic disposal happen while rename() is still in its 50 ms sleep.
    test::drainEvents();
    EXPECT_FALSE(c.exists(autoProfileEditorProvider));
    clock.advance(50ms);
    // The coroutine does finish, but it finds its notifier disposed and returns false.
    EXPECT_FALSE(test::runTask(std::move(renamed)));

    // A build still running when its provider goes keeps its object until it ends.
    sub = c.listen(autoProfileEditorProvider, [](const AsyncValue<QString> &) {});
    // Ends the subscription right after it started a build, so that build is left suspended in its
    // 100 ms sleep.
    sub.reset();
    test::drainEvents();
    clock.advance(100ms);
    // One entry only: the first build had finished before its disposal, so it wrote nothing.
    EXPECT_EQ(journal, QStringList{"build finished after disposal"});
}

TEST_F(Notifiers, AsyncNotifierFamiliesGetTheirArgument)
{
    auto a = c.listen(profileByIdProvider(QStringLiteral("a")), [](const AsyncValue<QString> &) {});
    auto b = c.listen(profileByIdProvider(QStringLiteral("b")), [](const AsyncValue<QString> &) {});
    // Both members sleep on the same clock, so one step finishes both loads.
    clock.advance(100ms);
    EXPECT_EQ(c.read(profileByIdProvider(QStringLiteral("a"))).value(),
              QStringLiteral("a:loaded 0"));
    EXPECT_EQ(c.read(profileByIdProvider(QStringLiteral("b"))).value(),
              QStringLiteral("b:loaded 0"));
}
