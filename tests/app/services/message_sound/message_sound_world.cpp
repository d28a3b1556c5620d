/*
 * Builds a provider container in which the sources of the message sound feature answer from values
 * a test can change. The switch and quiet hours are read from state providers, while the directory
 * and player are fakes shared between the world and the container. Time is virtual, so a delayed
 * group lookup finishes only when the test advances the clock. The constructor gathers the
 * overrides, creates the container and then brings the app to the foreground; outcomes are read
 * back from the diagnostics log.
 */
#include "message_sound_world.h"

#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/auth_token_snapshot.h"
#include "app/session/session_store.h"

namespace orvat::test {

namespace {

// Global because the override is a plain function with no world to reach; two worlds alive at once
// would share this count.
int g_quietHoursLoads = 0; // reset by each world

QCoro::Task<bool> scriptedSwitch(Ref ref)
{
    // Both providers are watched before the throw, so even a failing load depends on the value as
    // well as on the outcome.
    const Loaded load = ref.watch(soundSwitchLoadProvider);
    const bool value = ref.watch(soundSwitchValueProvider);
    if (load == Loaded::failure)
        throw std::runtime_error("switch failed to load");
    co_return value;
}

QCoro::Task<std::optional<PushPreference>> scriptedQuietHours(Ref ref)
{
    // Counted before the outcome is looked at, so failed loads are included.
    ++g_quietHoursLoads;
    const Loaded load = ref.watch(quietHoursLoadProvider);
    const std::optional<PushPreference> value = ref.watch(quietHoursValueProvider);
    if (load == Loaded::failure)
        throw std::runtime_error("quiet hours failed to load");
    co_return value;
}

} // namespace

QCoro::Task<QList<ImMessageSoundGroup>> FakeSoundDirectory::fetchMyGroups(int,
                                                                          QString providerGroupId)
{
    ++groupFetches;
    if (groupDelay.count() > 0)
        co_await m_clock.sleep(groupDelay);
    // Checked after the delay, so a test can make a lookup fail while it is already waiting. An id
    // without a script gives an empty list.
    if (failGroups)
        throw std::runtime_error("groups failed");
    co_return groups.value(providerGroupId);
}

QCoro::Task<ImMessageSoundFriendPage> FakeSoundDirectory::fetchFriends(std::optional<QString>)
{
    // Pages repeat in a cycle whatever cursor is passed: with two pages, fetches 0, 1, 2 give
    // pages 0, 1, 0. The minimum of 1 avoids a modulo by zero when no pages are scripted.
    const int page = friendPageFetches++ % std::max<int>(1, int(friendPages.size()));
    co_return friendPages.value(page);
}

QCoro::Task<bool> FakeSoundDirectory::fetchFriendMuted(qint64 friendUserId)
{
    // A friend without a scripted answer counts as muted.
    co_return friendMutes.value(friendUserId, true);
}

QCoro::Task<> FakeSoundPlayer::play()
{
    // A failing play is not counted in plays.
    if (fail)
        throw std::runtime_error("no sound");
    ++plays;
    co_return;
}

std::vector<Override> scriptedMessageSoundSettings(std::shared_ptr<FakeSoundDirectory> directory)
{
    return {
        imMessageSoundSwitchProvider.overrideWith(scriptedSwitch),
        imMessageSoundQuietHoursProvider.overrideWith(scriptedQuietHours),
        imMessageSoundDirectoryProvider.overrideWithValue(
            std::shared_ptr<ImMessageSoundDirectory>(std::move(directory))),
    };
}

MessageSoundWorld::MessageSoundWorld()
{
    g_quietHoursLoads = 0;
    // The clock is wrapped in a shared_ptr that owns nothing and the lifecycle is passed by
    // address, so both must outlive the container.
    std::vector<Override> overrides{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
        appLifecycleProvider.overrideWithValue(&lifecycle),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{"a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42")}),
        imMessageSoundEventsProvider.overrideWith(
            [stream = events.stream()](Ref &) { return stream; }),
        imMessageSoundConnectionStateProvider.overrideWith(
            [](Ref &ref) { return ref.watch(connectionProvider); }),
        imMessageSoundPlayerProvider.overrideWithValue(
            std::shared_ptr<ImMessageSoundPlayer>(player)),
    };
    for (Override &scripted : scriptedMessageSoundSettings(directory))
        overrides.push_back(std::move(scripted));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    lifecycle.moveTo(AppLifecycleState::Resumed);
}

MessageSoundWorld::~MessageSoundWorld()
{
    // The container goes first, while the clock, lifecycle and engine it refers to still exist.
    m_container.reset();
}

void MessageSoundWorld::setForeground(bool foreground)
{
    lifecycle.moveTo(foreground ? AppLifecycleState::Resumed : AppLifecycleState::Inactive);
}

QStringList MessageSoundWorld::results() const
{
    QStringList results;
    const QString summary = m_container->read(messageAlertDiagnosticsProvider)->summary();
    // This placeholder must match the summary text for an empty log exactly; otherwise it would be
    // split below and counted as an outcome.
    if (summary == QStringLiteral("无近期提醒记录"))
        return results;
    // Everything up to the first space is cut from each line, leaving the outcome: "x
    // playbackFailed" becomes "playbackFailed".
    for (const QString &line : summary.split(QLatin1Char('\n')))
        results.append(line.section(QLatin1Char(' '), 1));
    return results;
}

int MessageSoundWorld::quietHoursLoads() const
{
    return g_quietHoursLoads;
}

} // namespace orvat::test
