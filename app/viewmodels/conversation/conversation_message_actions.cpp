/*
 * Runs what a user does with one chat message: building its menu, copying, replying, recalling,
 * deleting on the device, saving or opening an attachment and visiting the sender's profile. The
 * menu is worked out from copied page state, so the marks set by a running recall or delete also
 * shape the next menu. Recall, delete, file opening and profile lookup keep a copy of the alive
 * flag and the scope, await, then test both before touching the page; saving tests the flag alone.
 * Results reach the view as toast, route and row signals, while list changes are announced through
 * touch().
 */
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_message_action_errors.h"
#include "app/models/im/im_message_list.h"
#include "app/services/chat_profile/chat_message_profile_resolver.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/media/attachment_errors.h"
#include "conversation_page_state.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>

namespace orvat {

namespace {

const QString kNoSession = QStringLiteral("登录状态已失效，请重新登录");
const QString kRecallUnconfirmed = QStringLiteral("撤回结果暂未确认，请稍后刷新聊天记录");
const QString kRecallFailed = QStringLiteral("撤回消息失败，请稍后重试");
const QString kDeleteFailed = QStringLiteral("删除消息失败，请稍后重试");
const QString kSaveFailed = QStringLiteral("保存失败，请检查网络及保存权限后重试");
const QString kFileUnavailable = QStringLiteral("文件暂时无法打开，请稍后重试");
const QString kNoProfile = QStringLiteral("暂时无法查看该用户的个人主页");
const QString kProfileFailed = QStringLiteral("个人主页加载失败，请稍后重试");

// The checks of an unknown recall, each after this wait.
constexpr int kRecallCheckWaitsMs[] = {0, 250, 750};
// How many of the newest messages each check loads. A recalled message older than these is not
// found by loading and stays unconfirmed unless an event reports it.
constexpr int kRecallCheckLimit = 100;

// An exception_ptr cannot be inspected directly, so the failure is rethrown to sort it by type. An
// ImClientException supplies its own text, anything else the caller's fallback. The pointer must
// not be null, which is why callers test it first.
QString failureText(const std::exception_ptr &failure, const QString &otherwise)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &e) {
        return e.message();
    } catch (...) {
        return otherwise;
    }
}

bool copyToSystemClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Reading the text back turns a write that did not take hold into a failure the caller can
    // show.
    return clipboard->text() == text;
}

// Takes everything by value so that it lives in the coroutine frame until the save ends.
// saveThroughPorts is a plain function that returns the running task, so references to its locals
// would dangle.
QCoro::Task<bool> saveWithKit(AttachmentSaver saver, QString name, AttachmentKind kind, QString url,
                              SaveAttachmentOptions options)
{
    const bool saved = co_await saver.saveChatAttachment(name, kind, url, std::move(options));
    co_return saved;
}

} // namespace

QList<ConversationMenuEntry> ConversationPageState::messageActions(const ImMessagePtr &message,
                                                                   std::optional<QUrl> link) const
{
    if (!message)
        return {};
    // The state is gathered into plain facts and conversationMessageMenu decides from those,
    // without reaching into the page.
    ConversationMenuFacts facts;
    facts.isGroup = isGroup();
    facts.snapshot = m_snapshot;
    facts.recalledIds = m_recalledIdSet;
    facts.recallsInProgress = m_recallsInProgress;
    facts.deletesInProgress = m_deletesInProgress;
    // Drafts are keyed by the id of their local row, so a hit means this message is such a row and
    // not the copy from the service.
    facts.mediaEcho = m_mediaDrafts.contains(message->providerMessageId);
    facts.echoActions = echoActions(message);
    facts.now = clock()->nowUtc();
    facts.link = std::move(link);
    facts.pinChangeRunning = m_pins.mutationRunning;
    facts.viewerCanManagePins = viewerCanManageMessagePins();
    facts.isCurrentPinned = isCurrentPinnedMessage(*message);
    return conversationMessageMenu(*message, facts);
}

bool ConversationPageState::canDeleteMessage(const ImMessage &message) const
{
    return canDeleteConversationMessage(message, m_recalledIdSet);
}

bool ConversationPageState::canReportMessage(const ImMessage &message) const
{
    return canReportConversationMessage(message, isGroup());
}

bool ConversationPageState::viewerCanManageMessagePins() const
{
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return orvat::viewerCanManageMessagePins(isGroup(), m_groupDetail, pinViewerRole());
}

bool ConversationPageState::canPinMessage(const ImMessage &message) const
{
    ConversationMenuFacts facts;
    facts.recalledIds = m_recalledIdSet;
    // toggleMessagePin asks this method first, so the flag lets the pin rule see a change that is
    // already under way.
    facts.pinChangeRunning = m_pins.mutationRunning;
    facts.viewerCanManagePins = viewerCanManageMessagePins();
    return canPinConversationMessage(message, facts);
}

// ---- copy, reply, locate ---------------------------------------------------------

void ConversationPageState::copyMessage(const ImMessagePtr &message)
{
    if (!message)
        return;
    bool copied = false;
    try {
        // A copy port, when set, replaces the system clipboard altogether. If it throws, that
        // counts as a failed copy and gets the same toast.
        copied = m_actionPorts.copyText ? m_actionPorts.copyText(message->text)
                                        : copyToSystemClipboard(message->text);
    } catch (...) {
        copied = false;
    }
    emit toast(copied ? QStringLiteral("已复制") : QStringLiteral("复制失败，请重试"));
}

void ConversationPageState::replyToMessage(const ImMessagePtr &message)
{
    if (!message)
        return;
    const QString id = message->providerMessageId.trimmed();
    // The recalled set is asked as well as the visibility, because the pointer passed in may be an
    // older copy taken before the recall was recorded.
    if (message->visibility != ImMessageVisibility::normal || id.isEmpty() ||
        m_recalledIdSet.contains(id)) {
        emit toast(QStringLiteral("消息已撤回，无法回复"));
        return;
    }
    setReplyTarget(message);
}

void ConversationPageState::locateReply(const QString &providerMessageId)
{
    emit actionMenuClosed();
    const QString id = providerMessageId.trimmed();
    // Tested before the rows are searched, so a recalled original is announced as recalled even if
    // its row is still in the list.
    if (m_recalledIdSet.contains(id)) {
        emit toast(QStringLiteral("原消息已撤回"));
        return;
    }
    int row = -1;
    // A blank id must skip the search, or it would match the first row that has no id yet.
    if (!id.isEmpty()) {
        for (int i = 0; i < m_messages.size(); ++i) {
            if (m_messages.at(i)->providerMessageId == id) {
                row = i;
                break;
            }
        }
    }
    // Older history is never fetched for this: the user scrolls up for it.
    if (row < 0 || !m_hasScrollPosition) {
        emit toast(QStringLiteral("原消息暂未加载"));
        return;
    }
    emit revealRow(row);
}

// ---- recall ----------------------------------------------------------------------

QCoro::Task<> ConversationPageState::revokeMessage(ImMessagePtr message)
{
    // Copied before the first await: afterwards the page may be gone, and m_alive could no longer
    // be read through it. The later tests put *alive first, so that a dead page is not asked for
    // its scope.
    const Alive alive = m_alive;
    const QString id = message ? message->providerMessageId.trimmed() : QString();
    if (id.isEmpty() || m_recallsInProgress.contains(id) || m_recalledIdSet.contains(id))
        co_return;
    const std::optional<Scope> scope = currentScope();
    if (!scope) {
        emit toast(kNoSession);
        co_return;
    }
    // Marked before anything is awaited, so a second call made while the connection is still being
    // set up stops at the check above.
    setRecallInProgress(id, true);
    // C++ does not allow co_await inside a catch handler. The handlers therefore just record the
    // outcome, and the follow-up that awaits runs after the try block.
    bool unknown = false;
    std::exception_ptr failure;
    try {
        requireScope(this, alive, *scope);
        ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
        co_await connection.ensureConnected();
        // Connecting may take long enough for the scope to change, so it is checked again between
        // that wait and the request.
        requireScope(this, alive, *scope);
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        co_await client->revokeMessage(message);
        requireScope(this, alive, *scope);
    } catch (const ImRecallOutcomeUnknownException &) {
        // The recall may have taken effect although the answer did not prove it, so this is
        // treated as neither success nor failure and is looked up below.
        unknown = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !isCurrentScope(*scope))
        co_return;
    if (unknown) {
        const bool recalled = co_await reconcileUnknownRecall(id, *scope);
        if (!*alive || !isCurrentScope(*scope))
            co_return;
        if (recalled) {
            confirmMessageRecalled(id);
        } else {
            // Nothing is known for sure, so the message stays as it is. Clearing the mark lets the
            // user try the recall again.
            setRecallInProgress(id, false);
            emit toast(kRecallUnconfirmed);
        }
        co_return;
    }
    if (failure) {
        // A recall event may have confirmed the message while the request was failing. An error
        // toast would then contradict the list, so it is left out.
        const bool recalled = m_recalledIdSet.contains(id);
        setRecallInProgress(id, false);
        if (!recalled)
            emit toast(failureText(failure, kRecallFailed));
        co_return;
    }
    confirmMessageRecalled(id);
}

// Asks the service up to three times whether the message is recalled. With waits of 0, 250 and 750
// ms the first check runs at once, the second 250 ms after the first has ended and the third 750
// ms after the second. A hit ends the loop early; a check that throws counts as not seen. False
// means unconfirmed, not that the recall failed.
QCoro::Task<bool> ConversationPageState::reconcileUnknownRecall(QString providerMessageId,
                                                                Scope scope)
{
    const Alive alive = m_alive;
    // The shared pointer keeps the clock alive through the sleep, even if the page goes away
    // meanwhile.
    const std::shared_ptr<Clock> timer = clock();
    const ImConversationKey key = m_args.conversation;
    for (const int wait : kRecallCheckWaitsMs) {
        if (wait > 0)
            co_await timer->sleep(std::chrono::milliseconds(wait));
        if (!*alive || !isCurrentScope(scope))
            co_return false;
        // A recall event may have said it meanwhile.
        if (m_recalledIdSet.contains(providerMessageId))
            co_return true;
        bool seen = false;
        try {
            ImConnectionController &connection =
                m_container.read(imConnectionStateProvider.notifier());
            co_await connection.ensureConnected();
            // Connecting was awaited, and m_container belongs to the page, so the flag is tested
            // before the container is read again.
            if (*alive) {
                const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
                const QList<ImMessagePtr> newest =
                    co_await client->loadMessages(key, kRecallCheckLimit);
                for (const ImMessagePtr &m : newest) {
                    if (m && m->providerMessageId.trimmed() == providerMessageId &&
                        m->visibility == ImMessageVisibility::recalled)
                        seen = true;
                }
            }
        } catch (...) {
            // The next check tries again.
        }
        if (!*alive || !isCurrentScope(scope))
            co_return false;
        if (seen)
            co_return true;
    }
    // An event can still arrive during the last load, after the loop's own look at the set.
    co_return m_recalledIdSet.contains(providerMessageId);
}

// ---- delete on this device ---------------------------------------------------------

QCoro::Task<> ConversationPageState::deleteMessage(ImMessagePtr message)
{
    const Alive alive = m_alive;
    if (!message || !canDeleteMessage(*message))
        co_return;
    // The same identity keys the running deletes, the hidden messages and the removal from the
    // list, so the three always speak of the same message.
    const QString identity = imMessageIdentity(*message);
    if (identity.isEmpty() || m_deletesInProgress.contains(identity))
        co_return;
    const std::optional<Scope> scope = currentScope();
    if (!scope) {
        emit toast(kNoSession);
        co_return;
    }
    // On success hideMessageForCurrentPage takes this mark away again; on failure the branch below
    // does, which makes another attempt possible.
    m_deletesInProgress.insert(identity);
    touch();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        co_await client->deleteMessageLocally(message);
        requireScope(this, alive, *scope);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !isCurrentScope(*scope))
        co_return;
    if (failure) {
        m_deletesInProgress.remove(identity);
        touch();
        emit toast(failureText(failure, kDeleteFailed));
        co_return;
    }
    hideMessageForCurrentPage(message);
    emit toast(QStringLiteral("已从本机删除"));
}

void ConversationPageState::hideMessageForCurrentPage(const ImMessagePtr &message)
{
    if (!message)
        return;
    const QString identity = imMessageIdentity(*message);
    // Dropping the row is not enough: a later load or event may deliver the message again.
    // mergeMessages leaves out identities found in this set.
    m_hiddenIdentities.insert(identity);
    m_deletesInProgress.remove(identity);
    // The predicate dereferences each entry, so m_messages must not hold null pointers.
    m_messages.removeIf(
        [&identity](const ImMessagePtr &m) { return imMessageIdentity(*m) == identity; });
    // A reply must not stay aimed at a message the user has just removed.
    if (m_replyTarget && imMessageIdentity(*m_replyTarget) == identity)
        m_replyTarget.reset();
    touch();
}

// ---- attachments -------------------------------------------------------------------

ChatFileOpener ConversationPageState::fileOpener() const
{
    return m_actionPorts.launcher ? ChatFileOpener(m_actionPorts.launcher) : ChatFileOpener();
}

QCoro::Task<bool> ConversationPageState::saveThroughPorts(QString name, AttachmentKind kind,
                                                          QString url,
                                                          SaveAttachmentOptions options)
{
    // A save port replaces both the file picker and the downloader, and gets the arguments
    // unchanged.
    if (m_actionPorts.saveAttachment)
        return m_actionPorts.saveAttachment(std::move(name), kind, std::move(url),
                                            std::move(options));
    // The downloader keeps a plain pointer: the container's clock outlives the page.
    AttachmentSaver saver(FilePicker(m_container.read(engineMessengerProvider)),
                          AttachmentDownloader(*clock()));
    return saveWithKit(std::move(saver), std::move(name), kind, std::move(url), std::move(options));
}

QCoro::Task<> ConversationPageState::saveAttachment(ImMessagePtr message, bool image)
{
    const Alive alive = m_alive;
    // One save at a time for the whole page, not per message. A second request is dropped without
    // a toast.
    if (!message || m_saving)
        co_return;
    m_saving = true;
    emit toast(QStringLiteral("正在准备下载…"));
    // Stays empty when the save returns false without throwing; that ending shows no second toast.
    std::optional<QString> shown;
    try {
        QString url;
        QString name;
        SaveAttachmentOptions options;
        // These callbacks hold the shared flag and not the page, so the saver can still ask them
        // once the page is gone.
        options.isActive = [alive] { return *alive; };
        options.canWrite = [alive] { return *alive; };
        if (image) {
            url = message->image ? message->image->url.value_or(QString()) : QString();
            // The kit swaps ".jpg" for the extension the bytes really have.
            name = QStringLiteral("image-%1.jpg").arg(clock()->nowUtc().toMSecsSinceEpoch());
        } else {
            const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
            const ImFileContent file = co_await client->resolveFileOpenSource(message);
            url = file.url.value_or(QString());
            options.localPath = file.localPath.value_or(QString());
            // A blank name gets the fallback, while any other is passed on as it came, outer
            // spaces included.
            name = file.name.trimmed().isEmpty() ? QStringLiteral("附件") : file.name;
        }
        // Resolving the file was awaited, and saveThroughPorts reads members, so it must not be
        // called on a page that has gone.
        if (*alive) {
            const bool saved = co_await saveThroughPorts(
                name, image ? AttachmentKind::Image : AttachmentKind::File, url,
                std::move(options));
            if (saved)
                shown = QStringLiteral("已保存");
        }
    } catch (const AttachmentException &e) {
        shown = e.message();
    } catch (...) {
        shown = kSaveFailed;
    }
    if (!*alive)
        co_return;
    // Both handlers above fall through to here, so a failed save also frees the page for the next
    // one.
    m_saving = false;
    if (shown)
        emit toast(*shown);
}

QCoro::Task<> ConversationPageState::openReceivedFile(ImMessagePtr message)
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!message || !scope)
        co_return;
    bool opened = false;
    try {
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        const ImFileContent file = co_await client->resolveFileOpenSource(message);
        // Just a local path can be opened here. A source that has nothing but a URL leaves opened
        // false and ends in the unavailable toast.
        const QString path = file.localPath.value_or(QString()).trimmed();
        // Launchers and scripts come back Refused: they are never run.
        if (*alive && isCurrentScope(*scope) && !path.isEmpty())
            opened = fileOpener().openChatFile(path) == OpenFileResult::Done;
    } catch (...) {
        opened = false;
    }
    if (*alive && isCurrentScope(*scope) && !opened)
        emit toast(kFileUnavailable);
}

// ---- read members and profiles ---------------------------------------------------

bool ConversationPageState::canShowGroupReadMembers(const ImMessagePtr &message) const
{
    return message && currentScope() && message->mine && message->needsReadReceipt &&
           message->visibility == ImMessageVisibility::normal;
}

QCoro::Task<> ConversationPageState::openMessageProfile(ImMessagePtr message)
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    // Besides a lookup that is already running, a page that is not the current route is refused,
    // since its result would navigate away from whatever is on top.
    if (!message || !scope || m_openingProfile || !m_routeCurrent)
        co_return;
    m_openingProfile = true;
    std::optional<qint64> userId;
    bool failed = false;
    try {
        const std::shared_ptr<ChatMessageProfileResolver> resolver =
            m_container.read(chatMessageProfileResolverProvider);
        if (resolver) {
            const Scope captured = *scope;
            // Lets the resolver ask during its lookup whether the answer is still wanted. It tests
            // the flag before using this, and holds its own copy of the scope.
            ChatMessageProfileResolver::IsCurrent current = [this, alive, captured] {
                return *alive && isCurrentScope(captured) && m_routeCurrent;
            };
            const std::optional<ChatMessageSender> sender =
                co_await resolver->resolve(m_args.chatGroupId, m_args.conversation, message->mine,
                                           message->senderImUserId.trimmed(), std::move(current));
            if (sender)
                userId = sender->userId();
        }
    } catch (...) {
        failed = true;
    }
    if (!*alive)
        co_return;
    // The early exits on a living page clear the flag themselves. The successful path leaves it
    // set until the queued call at the end.
    if (!isCurrentScope(*scope) || !m_routeCurrent) {
        m_openingProfile = false;
        co_return;
    }
    if (failed) {
        m_openingProfile = false;
        emit toast(kProfileFailed);
        co_return;
    }
    // No sender and an id of zero or below are treated alike: there is no profile to open.
    if (!userId || *userId <= 0) {
        m_openingProfile = false;
        emit toast(kNoProfile);
        co_return;
    }
    emit routeRequested(AppRoutes::publicUserProfilePath(*userId, AppRoutes::ProfileOrigin::Chat));
    // One lookup at a time until the push has had its frame.
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (*alive)
                m_openingProfile = false;
        },
        Qt::QueuedConnection);
}

void ConversationPageState::openUserProfile(qint64 userId)
{
    // The id is already known here, so no lookup or running flag is involved. An id of zero or
    // below is ignored without a toast.
    if (userId > 0)
        emit routeRequested(AppRoutes::publicUserProfilePath(userId));
}

} // namespace orvat
