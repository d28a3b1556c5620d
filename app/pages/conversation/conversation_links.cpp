/*
 * Takes a tapped or copied link of a chat page and carries the action out. An open passes a route
 * check and a guard into runOpen, where the link policy sorts it: an address with a share token or
 * an in-app path is pushed on the router, and the rest go to the opener, directly or through a
 * dialog. The work runs in static coroutines that hold the object by QPointer, since the page can
 * close while they wait. A Scope taken at the start is compared after each wait, so a result is
 * dropped once the session has changed.
 */
#include "conversation_links.h"

#include "app/api/chat/chat_share_preview_repository.h"
#include "app/components/conversation/links/chat_external_link_dialog.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat/chat_link_policy.h"
#include "app/session/session_store.h"
#include "app/utils/action_guard.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvat {

namespace {

// The page pointer and the location are held by value in the coroutine, so the caller may return
// at once. With no page or no router the push is dropped silently.
QCoro::Task<> pushDetached(QPointer<QWidget> page, QString location)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    auto pushing = router->push(location);
    co_await std::move(pushing);
}

// Maps a resolved share to a route: type "post" with id 42 gives postDetailPath(42). An id of 0 or
// less, or a type not listed, gives nullopt, which runOpen answers with a toast.
std::optional<QString> targetPath(const ShareTarget &target)
{
    if (target.id <= 0)
        return std::nullopt;
    if (target.type == QLatin1String("post"))
        return AppRoutes::postDetailPath(target.id);
    if (target.type == QLatin1String("community"))
        return AppRoutes::communityDetailPath(target.id);
    if (target.type == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(target.id);
    return std::nullopt;
}

// Made outside the coroutine: a capturing lambda in a co_await's expression
// is destroyed twice by GCC 12.
ChatLinkOpenOperation openOperation(std::shared_ptr<ChatLinkOpener> opener, QString address)
{
    return
        [opener, address] { return opener->open(address, ChatLinkOpenMode::externalApplication); };
}

// Treats a lone URL as a link covering its whole text, so a 20-character address gives 0 and 20.
// runOpen falls back to this when the message text has no such link.
ChatMessageLink linkOf(const QUrl &url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    return ChatMessageLink{0, int(text.size()), text, url};
}

} // namespace

// Opening and copying have separate guards, so an open still waiting on its dialog does not block
// a copy. The guards take a reference to the clock, so m_clock must stay declared before them.
ConversationLinks::ConversationLinks(ProviderContainer &container, QWidget *page)
    : QObject(page)
    , m_container(container)
    , m_page(page)
    , m_clock(container.read(clockProvider))
    , m_openGuard(std::make_unique<ActionGuard>(*m_clock))
    , m_copyGuard(std::make_unique<ActionGuard>(*m_clock))
{}

// Defined here because ActionGuard is an incomplete type in the header, and unique_ptr needs the
// full type to delete it.
ConversationLinks::~ConversationLinks() = default;

void ConversationLinks::open(const QUrl &url)
{
    openFrom(nullptr, url);
}

void ConversationLinks::openFrom(const ImMessagePtr &message, const QUrl &url)
{
    // Checked before the guard, so a tap on a covered page is not counted as an accepted action.
    if (!routeCurrent())
        return;
    QPointer<ConversationLinks> self = this;
    spawn(m_openGuard->run([self, url, message] { return runOpen(self, url, message); }),
          QStringLiteral("conversation.open_link"));
}

void ConversationLinks::copy(const QUrl &url)
{
    QPointer<ConversationLinks> self = this;
    const QString address = url.toString(QUrl::FullyEncoded);
    spawn(m_copyGuard->run([self, address] { return runCopy(self, address); }),
          QStringLiteral("conversation.copy_link"));
}

// Describes the current session. Any change in user id, generation or signed-in state makes
// stillActive false; a missing user id counts as an empty one.
ConversationLinks::Scope ConversationLinks::scope() const
{
    const SessionState &session = m_container.read(sessionStoreProvider);
    return Scope{session.userId.value_or(QString()).trimmed(), session.generation,
                 session.isAuthenticated()};
}

bool ConversationLinks::stillActive(const Scope &start) const
{
    return m_page && scope() == start;
}

// An injected check decides alone. Otherwise the page must be visible and be the navigator's top
// page or sit inside it; with no navigator, being visible is enough.
bool ConversationLinks::routeCurrent() const
{
    if (m_routeCurrent)
        return m_routeCurrent();
    if (!m_page || !m_page->isVisible())
        return false;
    const NavigatorStack *navigator = NavigatorStack::of(m_page);
    if (!navigator)
        return true;
    const QWidget *top = navigator->topPage();
    return top && (top == m_page || top->isAncestorOf(m_page));
}

void ConversationLinks::navigate(const QString &location)
{
    if (m_navigate)
        m_navigate(location);
    else
        spawn(pushDetached(m_page, location), QStringLiteral("conversation.link_route"));
}

QCoro::Task<> ConversationLinks::runOpen(QPointer<ConversationLinks> self, QUrl url,
                                         ImMessagePtr message)
{
    if (!self)
        co_return;
    if (self->m_closeMenu)
        self->m_closeMenu();
    // Must be taken before the first wait, because the later stillActive checks compare against
    // it.
    const Scope start = self->scope();
    const auto policy = self->m_container.read(chatLinkPolicyProvider);
    ChatMessageLink link = linkOf(url);
    // The link as the message has it, so a message that is its own share
    // card is known as one.
    if (message) {
        for (const ChatMessageLink &found : parseChatMessageLinks(message->text)) {
            if (found.uri == url) {
                link = found;
                break;
            }
        }
    }
    // A path makes the token redundant, so the share request below runs just for a token without a
    // path. The message's own card is asked before the bare address.
    const std::optional<QString> token = policy->shareToken(link);
    std::optional<QString> path;
    if (message)
        path = policy->contentSharePath(*message, link);
    if (!path)
        path = policy->detailPath(url);

    if (token || path) {
        if (!start.authenticated) {
            self->navigate(AppRoutes::login);
            co_return;
        }
        if (token && !path) {
            const auto repository = self->m_container.read(chatSharePreviewRepositoryProvider);
            std::optional<ShareTarget> target;
            // The catch blocks just record the text. The toast waits for the check after the
            // request, as the object may be gone by then.
            std::optional<QString> failure;
            try {
                target = co_await repository->resolveTarget(*token);
            } catch (const ApiException &e) {
                failure = e.type() == ApiExceptionType::connection ||
                                  e.type() == ApiExceptionType::timeout
                              ? QStringLiteral("分享加载失败，请检查网络后重试")
                              : QStringLiteral("分享暂时无法打开，请稍后重试");
            } catch (...) {
                failure = QStringLiteral("分享暂时无法打开，请稍后重试");
            }
            if (!self || !self->stillActive(start))
                co_return;
            if (failure) {
                emit self->toast(*failure);
                co_return;
            }
            // Another page may have been opened during the request, and pushing now would cover
            // it. The failure toast above does not depend on this.
            if (!self->routeCurrent())
                co_return;
            // No failure means resolveTarget returned normally, so target holds a value here.
            path = targetPath(*target);
        }
        if (!path) {
            emit self->toast(QStringLiteral("该分享暂不支持打开"));
            co_return;
        }
        if (self->stillActive(start))
            self->navigate(*path);
        co_return;
    }

    const auto opener = self->m_container.read(chatLinkOpenerProvider);
    const QString address = url.toString(QUrl::FullyEncoded);
    // Of the possible results, invalid and failed lead to a toast; the rest, this start value
    // included, end quietly.
    ChatLinkOpenResult result = ChatLinkOpenResult::ignored;
    if (policy->isOfficial(url)) {
        result = co_await opener->open(address, ChatLinkOpenMode::externalApplication);
    } else {
        QPointer<QWidget> page = self->m_page;
        if (!page)
            co_return;
        auto asking = showChatExternalLinkDialog(page, url, openOperation(opener, address));
        result = co_await std::move(asking);
    }
    if (!self || !self->stillActive(start))
        co_return;
    if (result == ChatLinkOpenResult::invalid)
        emit self->toast(QStringLiteral("该链接暂不支持打开"));
    else if (result == ChatLinkOpenResult::failed)
        emit self->toast(QStringLiteral("链接暂时无法打开，请复制后在浏览器访问"));
}

QCoro::Task<> ConversationLinks::runCopy(QPointer<ConversationLinks> self, QString address)
{
    if (!self)
        co_return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    bool copied = false;
    if (clipboard) {
        clipboard->setText(address);
        // setText returns nothing, so the text is read back to choose between the success and the
        // failure toast.
        copied = clipboard->text() == address;
    }
    emit self->toast(copied ? QStringLiteral("链接已复制") : QStringLiteral("复制失败，请重试"));
    co_return;
}

} // namespace orvat
