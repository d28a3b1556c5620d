#pragma once

#include "app/core/diagnostics/message_alert_diagnostics.h"
#include "app/services/message_sound/im_message_sound_player.h"
#include "app/services/message_sound/im_message_sound_sources.h"
#include "engine/app_lifecycle.h"
#include "framework/async/virtual_clock.h"
#include "framework/state/provider.h"
#include "tests/support/test_engine.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <memory>
#include <vector>

namespace orvat::test {

// What the settings sources answer in a test.
enum class Loaded { value, failure };

inline const StateProvider<Loaded> soundSwitchLoadProvider(Loaded::value);
inline const StateProvider<bool> soundSwitchValueProvider(true);
inline const StateProvider<Loaded> quietHoursLoadProvider(Loaded::value);
inline const StateProvider<std::optional<PushPreference>>
    quietHoursValueProvider(std::optional<PushPreference>(PushPreference{}));
inline const StateProvider<ImConnectionState> connectionProvider(ImConnectionState::connected);

// The group and friend records, scripted.
class FakeSoundDirectory final : public ImMessageSoundDirectory
{
public:
    explicit FakeSoundDirectory(VirtualClock &clock)
        : m_clock(clock)
    {}

    QCoro::Task<QList<ImMessageSoundGroup>> fetchMyGroups(int limit,
                                                          QString providerGroupId) override;
    QCoro::Task<ImMessageSoundFriendPage> fetchFriends(std::optional<QString> cursor) override;
    QCoro::Task<bool> fetchFriendMuted(qint64 friendUserId) override;

    QHash<QString, QList<ImMessageSoundGroup>> groups; // by IM group id
    QList<ImMessageSoundFriendPage> friendPages;       // in page order
    QHash<qint64, bool> friendMutes;
    // The group lookup takes this long (virtual time).
    std::chrono::milliseconds groupDelay{0};
    bool failGroups = false;
    int groupFetches = 0;
    int friendPageFetches = 0;

private:
    VirtualClock &m_clock;
};

// The sound switch and the quiet hours answering from the state providers
// above, and the group and friend records from `directory`.
std::vector<Override> scriptedMessageSoundSettings(std::shared_ptr<FakeSoundDirectory> directory);

class FakeSoundPlayer final : public ImMessageSoundPlayer
{
public:
    QCoro::Task<> play() override;
    void stop() override { ++stops; }
    void dispose() override {}

    int plays = 0;
    int stops = 0;
    bool fail = false;
};

// A signed-in session in the foreground, connected, sound on, no quiet hours,
// with the sound sources scripted through the state providers above.
class MessageSoundWorld
{
public:
    MessageSoundWorld();
    ~MessageSoundWorld();

    ProviderContainer &container() { return *m_container; }
    // The outcomes recorded so far (newest last, at most 5).
    QStringList results() const;
    // Times the quiet hours were loaded.
    int quietHoursLoads() const;

    void setForeground(bool foreground);
    template <typename T, typename V> void set(const StateProvider<T> &provider, V value)
    {
        container().read(provider.notifier()).setState(T(std::move(value)));
    }

    TestEngine engine;
    VirtualClock clock;
    AppLifecycle lifecycle;
    StreamController<ImEvent> events;
    std::shared_ptr<FakeSoundDirectory> directory = std::make_shared<FakeSoundDirectory>(clock);
    std::shared_ptr<FakeSoundPlayer> player = std::make_shared<FakeSoundPlayer>();

private:
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace orvat::test
