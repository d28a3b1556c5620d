/*
 * Gives the social push tests a provider container wired to fakes they can script and read back.
 * container() builds it on the first call and returns the same one afterwards, so overrides have
 * to be in place before that. The container and the tests share the shell, sound player and
 * lifecycle: a test sets a location or moves the lifecycle, and reads pushes and plays back from
 * the same objects.
 */
#pragma once

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/desktop/desktop_notification_navigation.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/app/services/message_sound/message_sound_world.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QStringList>

namespace orvat::test {

// The router and window as a notification sees them.
class FakeShell final : public DesktopShellNavigator
{
public:
    QString location = QStringLiteral("/home");
    QStringList pushes;
    QStringList visits;
    int raised = 0;
    SharedTaskSource<void> frame;

    QString currentLocation() const override { return location; }
    void go(const QString &to) override
    {
        visits.append(to);
        location = to;
    }
    void push(const QString &to) override
    {
        // Moving the location too makes the pushed page the one in front for the next navigation.
        pushes.append(to);
        location = to;
    }
    QCoro::Task<> firstFrameDrawn() override { return drawn(frame.task()); }
    void raiseWindow() override { ++raised; }

private:
    // Static and by value, so a waiting coroutine owns its task and goes on with it even if a test
    // replaces `frame`.
    static QCoro::Task<> drawn(SharedTask<void> frame) { co_await frame; }
};

// Account 42 signed in and past onboarding, in the foreground, against a
// loopback server; sound on, no quiet hours, the window drawn at "/home".
class SocialWorldTest : public ImRestTest
{
protected:
    SocialWorldTest() { shell->frame.setDone(); }
    // The container holds raw pointers such as &lifecycle, so it has to go before the members they
    // point to.
    ~SocialWorldTest() override { m_container.reset(); }

    ProviderContainer &container()
    {
        if (!m_container) {
            std::vector<Override> overrides{
                engineMessengerProvider.overrideWithValue(engine.messenger()),
                platformLogProvider.overrideWithValue(engine.host().log()),
                clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                appLifecycleProvider.overrideWithValue(&lifecycle),
                initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot{
                    "a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42")}),
                networkClientProvider.overrideWithValue(client),
                imMessageSoundPlayerProvider.overrideWithValue(
                    std::shared_ptr<ImMessageSoundPlayer>(player)),
                desktopShellNavigatorProvider.overrideWithValue(
                    std::static_pointer_cast<DesktopShellNavigator>(shell)),
            };
            for (Override &scripted : scriptedMessageSoundSettings(directory))
                overrides.push_back(std::move(scripted));
            // Added after the defaults, and moved out, so entries added later have no effect.
            for (Override &extra : extraOverrides)
                overrides.push_back(std::move(extra));
            m_container = std::make_unique<ProviderContainer>(std::move(overrides));
            // Happens once, on the first call: a setForeground(false) made earlier would be undone
            // here.
            lifecycle.moveTo(AppLifecycleState::Resumed);
        }
        return *m_container;
    }
    void setForeground(bool foreground)
    {
        lifecycle.moveTo(foreground ? AppLifecycleState::Resumed : AppLifecycleState::Inactive);
    }

    TestEngine engine;
    AppLifecycle lifecycle;
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
    std::shared_ptr<FakeSoundDirectory> directory = std::make_shared<FakeSoundDirectory>(*clock);
    std::shared_ptr<FakeSoundPlayer> player = std::make_shared<FakeSoundPlayer>();
    std::vector<Override> extraOverrides;

private:
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace orvat::test
