/*
 * Takes a group creation from the submitted draft to the opened chat, as a chain of coroutines
 * that hand a service authorization along. complete() checks the input and takes the submitting
 * flag; run() picks the entry point from a kept grant or from the draft; later steps create the IM
 * group, recover a grant or continue with a group the service already holds. The steps share
 * m_pendingAuthorization, m_host and the stored draft. The session generation taken at the start
 * is compared again after awaits, so a sign-out, a new session or a closed page ends the chain.
 * What a step does not settle itself is logged and shown by run().
 */
#include "chat_group_creation_flow.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/im/im_chat_client.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "chat_group_creation_draft_store.h"
#include "framework/async/spawn.h"

#include <QHash>

namespace orvat {

namespace {

// These first two texts go with a return to the messages page while the IM outcome is open; they
// invite no further tap, since a repeat could ask for the same group twice.
const QString kPending = QStringLiteral("群聊创建结果正在确认，请稍后在消息列表刷新查看");
const QString kNoSecondCreation = QStringLiteral("群聊创建结果正在确认，本次不会重复创建");
const QString kGeneric = QStringLiteral("群聊创建失败，请稍后重试");
const QString kConnectFailed = QStringLiteral("连接聊天服务失败，请检查网络后重试");
const QString kInvalidGrant = QStringLiteral("服务端未返回有效的腾讯建群授权");

// A plain coroutine instead of a coroutine lambda: its parameter is copied into the coroutine
// frame, while a lambda's captures stay in the closure and would dangle if setConnect() replaced
// it during the await.
QCoro::Task<> connectThroughController(ProviderContainer *container)
{
    co_await container->read(imConnectionStateProvider.notifier()).ensureConnected();
}

// Where a failure reads as a group-creation failure of the IM client.
const ImGroupCreationException *creationFailure(std::exception_ptr failure,
                                                std::optional<ImGroupCreationException> &holder)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImGroupCreationException &error) {
        // Copied into the caller's holder because rethrow_exception may throw a copy, so a pointer
        // to the caught object could dangle after the handler. The returned pointer lives as long
        // as that holder.
        holder.emplace(error);
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

QString creationKindName(ImGroupCreationFailureKind kind)
{
    switch (kind) {
    case ImGroupCreationFailureKind::notStarted:
        return QStringLiteral("notStarted");
    case ImGroupCreationFailureKind::rejected:
        return QStringLiteral("rejected");
    // Leaves the switch for the shared return, which also covers a value outside the enum.
    case ImGroupCreationFailureKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The text a failure of the whole action shows.
QString shownText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (const ImClientException &error) {
        return error.message();
    } catch (...) {
        // ChatGroupCreationStateError ends here as well, so its technical text is replaced by the
        // general one.
        return kGeneric;
    }
}

// Chooses the stage name in run()'s log line and nothing else; the shown text comes from
// shownText().
bool isApiFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

ChatGroupCreationFlow::ChatGroupCreationFlow(ProviderContainer &container,
                                             ChatGroupCreationHost *host)
    : m_container(container)
    , m_host(host)
    , m_logger(container.read(loggerProvider))
{
    // Captures the container's address and not `this`, so the stored function holds no tie to the
    // flow object. The container has to outlive both.
    ProviderContainer *c = &container;
    m_connect = [c] { return connectThroughController(c); };
}

// Clearing m_host is what isMounted() tests, so this one assignment silences show() and back() and
// fails the next session check. An await in progress is not cancelled; the running coroutines keep
// the flow alive through their Self, so the page may drop its own pointer.
void ChatGroupCreationFlow::detach()
{
    m_host = nullptr;
    m_pendingAuthorization.reset();
}

QDateTime ChatGroupCreationFlow::now() const
{
    return m_container.read(clockProvider)->nowUtc();
}

// Empty without an authenticated session. An empty optional compares unequal to every number, so a
// signed-out session can't pass for the one a run started with.
std::optional<qint64> ChatGroupCreationFlow::sessionGeneration() const
{
    const SessionState &session = m_container.read(sessionStoreProvider);
    if (!session.isAuthenticated())
        return std::nullopt;
    return session.generation;
}

// A run begun at generation 4 stops being current when the store says 5, when the user signs out,
// or when the page has detached.
bool ChatGroupCreationFlow::isCurrentSessionGeneration(qint64 generation) const
{
    return isMounted() && sessionGeneration() == generation;
}

// To be called after an await and before acting on its result. After detach() the throw still
// unwinds the chain, but its text goes nowhere because show() needs a host. Passing it also proves
// m_host is set until the next await.
void ChatGroupCreationFlow::requireCurrentSessionGeneration(qint64 generation) const
{
    if (!isCurrentSessionGeneration(generation))
        throw ImClientException(QStringLiteral("登录状态已变化，请重新进入发起群聊"));
}

void ChatGroupCreationFlow::show(const QString &text)
{
    if (m_host)
        m_host->showText(text);
}

void ChatGroupCreationFlow::back()
{
    if (m_host)
        m_host->backToMessages();
}

void ChatGroupCreationFlow::setSubmitting(bool submitting)
{
    // Set before the host is told, so a host that asks isSubmitting() from the callback sees the
    // new value.
    m_submitting = submitting;
    if (m_host)
        m_host->submittingChanged(submitting);
}

// The handlers run from specific to general: ChatGroupCreationStateError is a std::runtime_error
// and would be logged as "Exception" if the std::exception handler came first. The code is the
// error's own when it has one, then the HTTP status for an API error, else "-"; an API error with
// no code and status 503 ends in "code=503".
QString ChatGroupCreationFlow::failureLogLine(std::exception_ptr failure, const QString &stage)
{
    QString kind;
    QString code = QStringLiteral("-");
    try {
        std::rethrow_exception(failure);
    } catch (const ImGroupCreationException &error) {
        kind = creationKindName(error.failureKind());
        if (error.code())
            code = QString::number(*error.code());
    } catch (const ApiException &error) {
        kind = apiExceptionTypeName(error.type());
        if (error.code())
            code = QString::number(*error.code());
        else if (error.statusCode())
            code = QString::number(*error.statusCode());
    } catch (const ImClientException &) {
        kind = QStringLiteral("client");
    } catch (const ChatGroupCreationStateError &) {
        kind = QStringLiteral("StateError");
    } catch (const std::exception &) {
        kind = QStringLiteral("Exception");
    } catch (...) {
        kind = QStringLiteral("Unknown");
    }
    // Only the kind of failure: a message could carry ids, never the grant.
    return QStringLiteral("group_create_failed stage=%1 kind=%2 code=%3").arg(stage, kind, code);
}

void ChatGroupCreationFlow::logFailure(std::exception_ptr failure, const QString &stage) const
{
    m_logger.log(QStringLiteral("ORVAT.IM"), failureLogLine(failure, stage));
}

QCoro::Task<> ChatGroupCreationFlow::complete(ChatGroupCreationDraft draft,
                                              ChatGroupCreationPolicy policy)
{
    // A draft that already has a group skips the size check, since its members went to the service
    // with the first request. A new one needs at least two invitees even where the policy would
    // take fewer: a count of 1 shows the allowed range and returns.
    if (!draft.createdGroupId) {
        const qint64 count = draft.selectedInvitees.size();
        if (count < 2 || !policy.acceptsInviteeCount(int(count))) {
            show(QStringLiteral("请选择 %1～%2 位好友")
                     .arg(policy.shownLowerInviteeBound())
                     .arg(policy.inviteeLimit()));
            co_return;
        }
    }
    // No await lies between this test and setSubmitting(true), so on the UI thread a second tap
    // can't start a parallel run; it is dropped without a text.
    if (m_submitting)
        co_return;
    const std::optional<qint64> generation = sessionGeneration();
    if (!generation) {
        show(QStringLiteral("登录状态已失效，请重新登录"));
        co_return;
    }
    setSubmitting(true);
    // run() is static and takes the shared pointer by value, so its frame owns the flow across
    // awaits. shared_from_this() requires that the flow is itself held by a shared_ptr.
    co_await run(shared_from_this(), std::move(draft), std::move(policy), *generation);
}

QCoro::Task<> ChatGroupCreationFlow::run(Self self, ChatGroupCreationDraft draft,
                                         ChatGroupCreationPolicy, qint64 generation)
{
    std::exception_ptr failure;
    try {
        // A grant kept from an earlier tap goes first and is used without asking the service
        // again. It is copied because later steps reset the member while they still work with the
        // authorization.
        if (self->m_pendingAuthorization) {
            const ChatGroupCreateAuthorization pending = *self->m_pendingAuthorization;
            co_await createAuthorizedGroup(self, pending, generation);
        } else if (draft.createdGroupId) {
            // Only a recorded false counts as certain; anything else is treated as an IM creation
            // that may have been asked for.
            const bool certainlyNotInvoked = draft.clientCreateSdkInvoked == false;
            co_await continueCreatedGroup(self, *draft.createdGroupId, generation,
                                          certainlyNotInvoked);
        } else {
            auto &drafts = self->m_container.read(chatGroupCreationDraftProvider.notifier());
            const std::optional<ChatGroupCreationDraft> prepared =
                co_await drafts.prepareSubmission();
            // prepareSubmission() gives nothing once the service holds a group for the draft.
            // Going on would request a second group, so the run ends with the general text.
            if (!prepared || !prepared->idempotencyKey)
                throw ChatGroupCreationStateError(QStringLiteral("建群幂等键准备失败"));
            const ChatGroupCreateAuthorization authorization =
                co_await prepareGroupAuthorization(self, *prepared, generation);
            self->requireCurrentSessionGeneration(generation);
            if (authorization.id <= 0)
                throw ChatGroupCreationStateError(QStringLiteral("服务端未返回有效群 ID"));
            // Stored before any IM step: if the app ends after this, a later run finds
            // createdGroupId in the draft and continues with that group instead of requesting
            // another.
            co_await self->m_container.read(chatGroupCreationDraftProvider.notifier())
                .markCreated(authorization.id);
            // A plain test and no throw: the group is on record, so with the page gone the run can
            // simply end and be resumed from the draft.
            if (self->isMounted()) {
                self->m_host->reloadBootstrap();
                co_await handleCreationAuthorization(self, authorization, generation);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const bool api = isApiFailure(failure);
        self->logFailure(failure,
                         api ? QStringLiteral("authorization") : QStringLiteral("create_flow"));
        self->show(shownText(failure));
    }
    // Reached after success, failure and detach alike, because the handler above takes every
    // exception. A flag left set would make complete() return silently from then on.
    self->setSubmitting(false);
}

QCoro::Task<ChatGroupCreateAuthorization>
ChatGroupCreationFlow::prepareGroupAuthorization(Self self, ChatGroupCreationDraft prepared,
                                                 qint64 generation)
{
    const auto repository = self->m_container.read(chatGroupRepositoryProvider);
    // prepareSubmission() was awaited just before, so the session is checked again before the
    // request goes out, and once more when the answer arrives.
    self->requireCurrentSessionGeneration(generation);
    const ChatGroupCreateAuthorization authorization = co_await repository->createGroup(
        *prepared.idempotencyKey, prepared.selectedInvitees, prepared.avatarAssetId);
    self->requireCurrentSessionGeneration(generation);
    // An answer without a usable authorization is turned into an API error, so it shows this text
    // and is logged under the "authorization" stage with code 503.
    if (authorization.isAccountProvisioning()) {
        ApiException::Details details;
        details.statusCode = 503;
        throw ApiException(ApiExceptionType::server,
                           QStringLiteral("通讯录聊天账号状态异常，请刷新后重试"), details);
    }
    co_return authorization;
}

QCoro::Task<> ChatGroupCreationFlow::handleCreationAuthorization(
    Self self, ChatGroupCreateAuthorization authorization, qint64 generation)
{
    self->requireCurrentSessionGeneration(generation);
    // Read once, so that both expiry questions below are judged at the same instant and a grant
    // can't run out between them.
    const QDateTime now = self->now();
    if (authorization.canCreateWithSdk(now)) {
        // Kept before the attempt: if the connection fails or the IM creation never starts, the
        // next tap finds it in run() and tries the same grant again.
        self->m_pendingAuthorization = authorization;
        co_await createAuthorizedGroup(self, authorization, generation);
    } else if (authorization.needsAuthorizationRecovery(now)) {
        co_await recoverAndCreateGroup(self, authorization.id, generation);
    } else if (authorization.isClientCreateCompleted()) {
        // The false makes a group that the service still calls pending end with a text instead of
        // a request for a new grant.
        co_await continueCreatedGroup(self, authorization.id, generation, false);
    } else if (authorization.isClientCreateInProgress()) {
        self->show(kPending);
        self->back();
    } else {
        throw ChatGroupCreationStateError(kInvalidGrant);
    }
}

QCoro::Task<>
ChatGroupCreationFlow::createAuthorizedGroup(Self self, ChatGroupCreateAuthorization authorization,
                                             qint64 generation)
{
    if (!authorization.canCreateWithSdk(self->now()))
        throw ChatGroupCreationStateError(kInvalidGrant);
    // Divides the failures below: while it is false no IM creation has been asked for and a retry
    // is harmless; once true, an unclear failure may hide an existing group.
    bool sdkCreateStarted = false;
    std::exception_ptr failure;
    try {
        co_await self->m_connect();
        self->requireCurrentSessionGeneration(generation);
        auto &drafts = self->m_container.read(chatGroupCreationDraftProvider.notifier());
        bool recorded = false;
        // A failed save counts as not recorded. The mark also comes back false when this call did
        // not make the change, as with a draft already marked, so the IM creation runs only after
        // a fresh mark is stored.
        try {
            QCoro::Task<bool> marking = drafts.markSdkCreateInvoked(authorization.id);
            recorded = co_await std::move(marking);
        } catch (...) {
            recorded = false;
        }
        self->requireCurrentSessionGeneration(generation);
        if (!recorded)
            throw ChatGroupCreationStateError(QStringLiteral("腾讯建群调用状态无法可靠落盘"));
        // Set after the mark is stored and before the call, so a failure from here on is judged as
        // one that may have reached the IM service.
        sdkCreateStarted = true;
        ImGroupCreationRequest request;
        request.providerGroupId = authorization.providerGroupId;
        request.groupType = authorization.providerGroupType;
        request.groupName = authorization.providerGroupName;
        request.initialMemberImUserIds = authorization.initialMemberImUserIds;
        request.creationId = authorization.creationGrant;
        if (authorization.group && !authorization.group->avatarUrl.trimmed().isEmpty())
            request.avatarUrl = authorization.group->avatarUrl.trimmed();
        const auto im = self->m_container.read(imChatClientProvider);
        const ImCreatedGroup created = co_await im->createGroup(std::move(request));
        if (!self->isCurrentSessionGeneration(generation)) {
            // Another session now: the draft still says "may be invoked".
            self->m_pendingAuthorization.reset();
            co_return;
        }
        // A different id is raised as an unknown outcome: afterCreationFailure() then drops the
        // grant, shows this text and leaves the page, while the draft stays marked as invoked.
        const QString createdId = created.providerGroupId.trimmed();
        if (createdId != authorization.providerGroupId.trimmed())
            throw ImGroupCreationException(QStringLiteral("群聊创建结果异常，请稍后在消息列表查看"),
                                           0, ImGroupCreationFailureKind::unknown,
                                           QStringLiteral("group_id_validation"));
        // Has to come before enterCreatedGroup(), which clears the draft that the invitees are
        // read from.
        self->cacheCreatedGroupConversationProfile(authorization);
        // Spawned and not awaited, so the chat opens without waiting for the service; a failed
        // confirmation is logged and does not disturb the entry.
        spawn(confirmWithoutBlocking(self, authorization.id, createdId),
              QStringLiteral("chat_group.confirm_creation"), self->m_logger);
        // The grant is used up. Dropping it before the entry means that a failure while entering
        // can't leave it for another tap.
        self->m_pendingAuthorization.reset();
        co_await enterCreatedGroup(self, authorization.id, createdId, generation,
                                   authorization.providerGroupName, true);
        co_return;
    } catch (...) {
        // co_await is not allowed inside a handler, so the exception is carried out and handled
        // after the try block.
        failure = std::current_exception();
    }
    co_await afterCreationFailure(self, failure, sdkCreateStarted, authorization.id, generation);
}

QCoro::Task<> ChatGroupCreationFlow::afterCreationFailure(Self self, std::exception_ptr failure,
                                                          bool sdkCreateStarted, qint64 groupId,
                                                          qint64 generation)
{
    // Nothing can be shown, and detach() has already dropped the grant. The draft keeps its mark,
    // which a later run reads.
    if (!self->isMounted())
        co_return;
    if (!self->isCurrentSessionGeneration(generation)) {
        self->m_pendingAuthorization.reset();
        co_return;
    }
    std::optional<ImGroupCreationException> holder;
    const ImGroupCreationException *creation = creationFailure(failure, holder);
    // A creation failure names its own stage; for others the flag tells which side of the IM call
    // they came from.
    self->logFailure(failure, creation           ? creation->stage()
                              : sdkCreateStarted ? QStringLiteral("sdk_create")
                                                 : QStringLiteral("im_connect"));
    // Before the call, the page and the grant stay so that the user can tap again; this includes a
    // mark that could not be stored. After it, a failure of another type says nothing about the
    // group, so it is treated like an unknown outcome.
    if (!creation) {
        if (!sdkCreateStarted) {
            std::optional<QString> message;
            try {
                std::rethrow_exception(failure);
            } catch (const ImClientException &error) {
                message = error.message();
            } catch (...) {
                // Any other failure shows the general connection text below.
            }
            self->show(message.value_or(kConnectFailed));
            co_return;
        }
        self->m_pendingAuthorization.reset();
        self->show(kPending);
        self->back();
        co_return;
    }
    if (!sdkCreateStarted) {
        self->show(creation->message());
        co_return;
    }
    const QString message = creation->message();
    auto &drafts = self->m_container.read(chatGroupCreationDraftProvider.notifier());
    // notStarted and rejected both mean that no IM group was made, so the draft may return to "not
    // invoked". They differ in the grant: notStarted keeps it for the next tap, while after
    // rejected that tap finds none pending and goes through the draft's group to
    // recoverAndCreateGroup().
    switch (creation->failureKind()) {
    case ImGroupCreationFailureKind::notStarted:
    case ImGroupCreationFailureKind::rejected: {
        const bool rejected = creation->failureKind() == ImGroupCreationFailureKind::rejected;
        if (rejected)
            self->m_pendingAuthorization.reset();
        bool reset = false;
        try {
            QCoro::Task<bool> resetting = drafts.markSdkCreateDefinitelyNotCreated(groupId);
            reset = co_await std::move(resetting);
        } catch (...) {
            reset = false;
        }
        if (!self->isCurrentSessionGeneration(generation)) {
            self->m_pendingAuthorization.reset();
            co_return;
        }
        // If the reset was not stored, the draft still reads as invoked and markSdkCreateInvoked()
        // could not record another attempt, so the grant is dropped and the page left instead of
        // offering a retry.
        if (reset) {
            self->show(rejected ? message + QStringLiteral("，请再次点击完成重试") : message);
        } else {
            self->m_pendingAuthorization.reset();
            self->show(kNoSecondCreation);
            self->back();
        }
        co_return;
    }
    // The draft's mark is left alone on purpose: a later run then passes certainlyNotInvoked as
    // false and goes by the service's view of the group.
    case ImGroupCreationFailureKind::unknown:
        self->m_pendingAuthorization.reset();
        self->show(message.trimmed().isEmpty() ? kPending : message);
        self->back();
        co_return;
    }
}

QCoro::Task<> ChatGroupCreationFlow::recoverAndCreateGroup(Self self, qint64 groupId,
                                                           qint64 generation)
{
    // Read anew instead of passed in, because the marks may have changed since the run received
    // its draft. It must name this very group and record that no IM creation was asked for.
    const std::optional<ChatGroupCreationDraft> draft =
        self->m_container.read(chatGroupCreationDraftProvider.notifier()).current();
    if (!draft || draft->createdGroupId != groupId || draft->clientCreateSdkInvoked != false) {
        // A new grant is never asked for while an IM creation may be under way.
        self->show(kNoSecondCreation);
        self->back();
        co_return;
    }
    const auto repository = self->m_container.read(chatGroupRepositoryProvider);
    const ChatGroupCreateAuthorization recovered =
        co_await repository->recoverClientCreationAuthorization(groupId);
    self->requireCurrentSessionGeneration(generation);
    if (recovered.isClientCreateAuthorized() &&
        !recovered.isCreationAuthorizationExpired(self->now())) {
        self->m_pendingAuthorization = recovered;
        co_await createAuthorizedGroup(self, recovered, generation);
    } else if (recovered.creationStatus == QStringLiteral("client_create_completed")) {
        // This function and continueCreatedGroup() call each other; the false keeps that from
        // looping, as a group still pending there ends with a text and not with another recovery.
        co_await continueCreatedGroup(self, groupId, generation, false);
    } else if (recovered.creationStatus == QStringLiteral("client_create_in_progress")) {
        self->show(kPending);
        self->back();
    } else {
        throw ChatGroupCreationStateError(QStringLiteral("群聊创建授权恢复失败"));
    }
}

QCoro::Task<> ChatGroupCreationFlow::continueCreatedGroup(Self self, qint64 groupId,
                                                          qint64 generation,
                                                          bool certainlyNotInvoked)
{
    const auto repository = self->m_container.read(chatGroupRepositoryProvider);
    const ChatGroupDetail detail = co_await repository->fetchDetail(groupId, std::nullopt);
    self->requireCurrentSessionGeneration(generation);
    const QString imGroupId = detail.providerGroupId.value_or(QString()).trimmed();
    // Pending means the service still waits for the client's IM creation. A new grant is sought
    // only if the draft is certain none was asked for; otherwise a creation may be under way and
    // the user is sent back to the messages.
    if (detail.clientCreationPending) {
        if (certainlyNotInvoked) {
            co_await recoverAndCreateGroup(self, groupId, generation);
        } else {
            self->show(kNoSecondCreation);
            self->back();
        }
        co_return;
    }
    // The service no longer waits, yet this draft never asked for the IM group, so it can't be
    // continued. It is cleared and the user starts over with a new selection.
    if (certainlyNotInvoked) {
        co_await self->m_container.read(chatGroupCreationDraftProvider.notifier()).clear();
        self->requireCurrentSessionGeneration(generation);
        self->m_host->reloadBootstrap();
        self->show(QStringLiteral("本次建群授权已失效，请重新选择成员发起群聊"));
        co_return;
    }
    // A blank IM id counts as missing, since it was trimmed above. No receipt is given because
    // this run did not create the IM group, so the chat page has to ask the service.
    if (detail.canEnterChat && !imGroupId.isEmpty()) {
        co_await enterCreatedGroup(self, detail.id, imGroupId, generation, detail.name, false);
        co_return;
    }
    self->show(QStringLiteral("建群结果正在确认，请稍后在消息列表刷新查看"));
    self->back();
}

QCoro::Task<> ChatGroupCreationFlow::enterCreatedGroup(Self self, qint64 groupId, QString imGroupId,
                                                       qint64 generation, QString title,
                                                       bool withReceipt)
{
    self->requireCurrentSessionGeneration(generation);
    // Checked before the draft is cleared, so an incomplete result leaves it in place for a later
    // run.
    if (imGroupId.trimmed().isEmpty() || groupId <= 0)
        throw ImClientException(QStringLiteral("群聊创建结果不完整，请稍后在消息列表查看"));
    // The draft is kept here: the next tap takes the createdGroupId branch of run() and tries the
    // entry again.
    if (!self->m_host->canEnterConversation()) {
        self->show(QStringLiteral("群聊已创建，可以进入群聊"));
        co_return;
    }
    // Cleared before the navigation, so that a finished creation isn't offered again; an exception
    // from it keeps the chat from opening. The session is checked afresh because the page may have
    // closed during the await.
    co_await self->m_container.read(chatGroupCreationDraftProvider.notifier()).clear();
    self->requireCurrentSessionGeneration(generation);
    ChatGroupCreationEntry entry;
    entry.chatGroupId = groupId;
    entry.imGroupId = imGroupId.trimmed();
    entry.title = title;
    entry.location = AppRoutes::groupConversationPath(entry.imGroupId, groupId, title);
    entry.withReceipt = withReceipt;
    entry.accountId =
        self->m_container.read(sessionStoreProvider).userId.value_or(QString()).trimmed();
    entry.sessionGeneration = generation;
    self->m_host->enterConversation(entry);
}

// Outlives run() and often the page, with Self keeping the flow and its logger alive. It catches
// everything itself, since nobody awaits the result.
QCoro::Task<> ChatGroupCreationFlow::confirmWithoutBlocking(Self self, qint64 groupId,
                                                            QString imGroupId)
{
    std::exception_ptr failure;
    try {
        const auto repository = self->m_container.read(chatGroupRepositoryProvider);
        co_await repository->confirmClientCreation(groupId, imGroupId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self->logFailure(failure, QStringLiteral("client_confirmation"));
        co_return;
    }
    // The confirmation is complete even with the page gone; just the refresh of the profiles
    // depends on it.
    if (self->isMounted())
        self->m_container.invalidate(chatGroupConversationProfilesProvider);
}

// Builds a provisional profile from what the client already knows, so the new group has a name and
// picture before the service's own data is read. Without an IM id or a draft nothing is cached.
void ChatGroupCreationFlow::cacheCreatedGroupConversationProfile(
    const ChatGroupCreateAuthorization &authorization)
{
    const QString imGroupId = authorization.providerGroupId.trimmed();
    const std::optional<ChatGroupCreationDraft> draft =
        m_container.read(chatGroupCreationDraftProvider.notifier()).current();
    if (imGroupId.isEmpty() || !draft)
        return;
    QHash<qint64, ChatGroupAvatarMember> faces;
    std::optional<qint64> ownerId;
    const auto users = m_container.read(ovUserManagerProvider);
    if (const std::optional<OVUser> user = users ? users->currentUser() : std::nullopt) {
        // A user id that is not a decimal number leaves the owner out of the picture; the rest of
        // the profile is still built.
        bool numeric = false;
        const qint64 id = user->id().trimmed().toLongLong(&numeric);
        if (numeric) {
            const QString nickname = user->nickname().value_or(QString()).trimmed();
            faces.insert(id, ChatGroupAvatarMember{
                                 id, nickname.isEmpty() ? QStringLiteral("群主") : nickname,
                                 user->avatarUrl().value_or(QString()).trimmed()});
            ownerId = id;
        }
    }
    if (m_host) {
        // insert() replaces, so candidate faces win over what is there, while the managed-group
        // faces below fill gaps. A friend found in both lists keeps the candidate's name and
        // picture.
        for (const ChatGroupAvatarMember &face : m_host->candidateFaces())
            faces.insert(face.userId, face);
        for (const ChatGroupAvatarMember &face : m_host->managedGroupFaces()) {
            if (!faces.contains(face.userId))
                faces.insert(face.userId, face);
        }
    }
    QList<ChatGroupAvatarMember> members;
    // The owner comes first, then the invitees in the order of selection; those without a loaded
    // face are skipped.
    if (ownerId && faces.contains(*ownerId))
        members.append(faces.value(*ownerId));
    for (const ChatGroupInvitee &invitee : draft->selectedInvitees) {
        if (faces.contains(invitee.userId))
            members.append(faces.value(invitee.userId));
    }
    ChatGroupSummary summary;
    summary.id = authorization.id;
    summary.name = authorization.providerGroupName;
    summary.status = QStringLiteral("active");
    // Counted from the selection plus the owner, not from the faces: with 5 invitees of whom 3
    // have faces, the count is 6 while at most 4 members are listed for the picture.
    summary.memberCount = draft->selectedInvitees.size() + 1;
    summary.viewerRole = QStringLiteral("owner");
    summary.membershipStatus = QStringLiteral("active");
    summary.avatarUrl = authorization.group ? authorization.group->avatarUrl : QString();
    summary.providerGroupId = imGroupId;
    // mid() cuts from the front, so the owner's face survives the limit when it is known.
    summary.avatarMembers = members.mid(0, ChatGroupSummary::kMaxAvatarMembers);
    summary.joinPolicy = QStringLiteral("open");
    summary.memberLimit = 0;
    // Cached before the invalidation, so a reader that reacts to it already finds the new entry.
    m_container.read(chatGroupConversationProfileOverridesProvider.notifier()).cache(summary);
    m_container.invalidate(chatGroupConversationProfilesProvider);
}

} // namespace orvat
