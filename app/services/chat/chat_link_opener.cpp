/*
 * Opens a chat link through an injected launcher and reports how it went. An address is parsed
 * first, then the launch runs as an action of the shared guard, which passes no value back, so the
 * outcome travels in a shared result cell. The coroutine holds its own clock, guard and launcher,
 * so a launch under way does not need the opener.
 */
#include "chat_link_opener.h"

#include "app/core/platform/platform_providers.h"
#include "app/utils/chat_message_links.h"
#include "framework/plugins/url_launcher.h"

namespace orvat {

namespace {
QCoro::Task<> launchInto(ChatLinkOpener::Launcher launcher, QUrl url,
                         std::shared_ptr<ChatLinkOpenResult> result)
{
    // An exception from the launcher becomes `failed` here and so does not travel through the
    // guard to the chat.
    try {
        const bool opened = co_await launcher(url);
        *result = opened ? ChatLinkOpenResult::opened : ChatLinkOpenResult::failed;
    } catch (...) {
        *result = ChatLinkOpenResult::failed;
    }
}

// `clock` is held so the guard's clock outlives an opener dropped mid-launch.
QCoro::Task<ChatLinkOpenResult> openThrough(std::shared_ptr<Clock> clock,
                                            std::shared_ptr<ActionGuard> guard,
                                            ChatLinkOpener::Launcher launcher, QString link)
{
    Q_UNUSED(clock);
    const auto address = chatWebUri(link);
    if (!address)
        co_return ChatLinkOpenResult::invalid;
    // Stays `ignored` unless the guard lets the launch run.
    auto result = std::make_shared<ChatLinkOpenResult>(ChatLinkOpenResult::ignored);
    ActionGuard::Action action = [launcher, url = *address, result] {
        return launchInto(launcher, url, result);
    };
    auto guarded = guard->run(std::move(action));
    co_await std::move(guarded);
    const ChatLinkOpenResult outcome = *result;
    co_return outcome;
}

// Takes the launcher by value so that the coroutine frame owns a copy; the lambda that calls it
// may be gone before the launch ends.
QCoro::Task<bool> launchWith(UrlLauncher launcher, QUrl url)
{
    co_return co_await launcher.launch(url);
}
} // namespace

// The guard is built from *m_clock, so the clock must not be null and must stay declared before
// the guard.
ChatLinkOpener::ChatLinkOpener(Launcher launcher, std::shared_ptr<Clock> clock)
    : m_launcher(std::move(launcher))
    , m_clock(std::move(clock))
    , m_guard(std::make_shared<ActionGuard>(*m_clock))
{}

QCoro::Task<ChatLinkOpenResult> ChatLinkOpener::open(QString link, ChatLinkOpenMode)
{
    return openThrough(m_clock, m_guard, m_launcher, std::move(link));
}

std::shared_ptr<ChatLinkOpener> makeChatLinkOpener(Ref &ref)
{
    const UrlLauncher launcher(ref.watch(engineMessengerProvider));
    return std::make_shared<ChatLinkOpener>(
        [launcher](QUrl url) { return launchWith(launcher, std::move(url)); },
        ref.watch(clockProvider));
}

} // namespace orvat
