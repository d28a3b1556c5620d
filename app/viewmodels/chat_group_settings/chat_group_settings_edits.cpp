/*
 * Saves what is edited on a group's settings page: name, notice and avatar, the viewer's own
 * remark, mute and pin, and the switches for discovery, join approval and read receipts.
 * Coroutines hold the state by QPointer and test it again after waits, since the page may have
 * closed. Text, avatar and preference writes run as actions of state->guard, while the switches
 * set busy themselves, sort their own errors and end in finishSwitch. Writes go out with the
 * version they are based on, and the service's answer, not the request, becomes what is shown. A
 * saved pin or mute is then carried on to the IM side.
 */
#include "chat_group_settings_edits.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/chat_group/group_discovery_repository.h"
#include "app/api/chat_group/group_read_receipt_repository.h"
#include "app/api/media/image_upload_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_notification_preference_sync.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/services/message_sound/im_message_sound_mutes.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/conversation_pins.h"
#include "app/utils/grapheme_count.h"
#include "app/viewmodels/chat_group/create_chat_group_rules.h"
#include "chat_group_settings_state.h"

namespace orvat {

namespace {

using State = QPointer<ChatGroupSettingsState>;
using Kind = ChatGroupSettingsToastKind;

// These are compared with ApiException::code(), not with the HTTP status, which is tested beside
// them.
constexpr qint64 kVersionConflict = 40904;
constexpr qint64 kRightsLost = 40301;
constexpr qint64 kRightsLostElsewhere = 40306;
// As wide as a widget may be: the avatar is bounded by its width alone.
constexpr int kUnboundedHeight = (1 << 24) - 1;

// The texts keep three outcomes apart: not known (the first two), failed (approval), and saved by
// the service but not yet carried to the IM side (the last two).
const QString kUnconfirmedReread = QStringLiteral("暂时无法确认保存结果，请刷新查看");
const QString kUnconfirmedReceipts = QStringLiteral("暂时无法确认保存结果，请查看刷新后的群设置");
const QString kApprovalFailed = QStringLiteral("群审核设置保存失败，请稍后重试");
const QString kPinNotCarried = QStringLiteral("已保存，置顶设置待同步，联网后会自动重试");
const QString kMuteNotCarried = QStringLiteral("已保存，提醒设置待同步，联网后会自动重试");

// Tested after waits: the pointer may have become null, or the state may still exist without being
// current.
bool live(const State &state)
{
    return state && state->isCurrent();
}

ImConversationKey groupConversation(const QString &imGroupId)
{
    return {ImConversationKind::group, imGroupId};
}

// The session a write began in still holds, whether or not its page does.
struct SessionMark
{
    // Not owned: the container has to outlive the write that carries this mark.
    ProviderContainer *container = nullptr;
    // The identity as it was when the write began, kept by value to be compared later.
    SessionIdentity identity;

    // An unchanged identity is not enough: once the termination barrier is up the session is
    // ending, and nothing more may be published for it.
    bool holds() const
    {
        return container->read(sessionIdentityProvider) == identity &&
               !container->read(sessionTerminationBarrierProvider);
    }
};

// --- group writes

QCoro::Task<> writeGroup(State state, ChatGroupDetail basis, ChatGroupUpdate update)
{
    // Runs inside a guarded action, so exceptions are left to travel up to the guard. `basis` is
    // the detail the change was made from and goes to the repository with it.
    const std::shared_ptr<ChatGroupRepository> groups =
        state->container().read(chatGroupRepositoryProvider);
    auto updating = groups->updateGroup(std::move(basis), std::move(update));
    const ChatGroupDetail answer = co_await std::move(updating);
    // The write may have succeeded, but a page that is gone gets neither the title override nor
    // the new detail from here.
    if (!live(state))
        co_return;
    state->container().read(chatGroupTitleOverridesProvider.notifier()).cache(answer);
    state->replaceDetail(answer);
}

QCoro::Task<> updateGroupFields(State state, ChatGroupUpdate update, QString successText)
{
    if (!state || !state->detail())
        co_return;
    const ChatGroupDetail basis = *state->detail();
    // The lambda is no coroutine itself: it hands copies to writeGroup, whose own frame keeps
    // them. So nothing dangles if the lambda is destroyed while the write waits.
    ChatGroupSettingsState::Action action = [state, basis, update] {
        return writeGroup(state, basis, update);
    };
    co_await state->guard(std::move(action), std::move(successText));
}

// Two steps: the image is uploaded first, then the group is updated to point at the new asset. If
// the page closes in between, the upload has happened but the group keeps its old avatar.
QCoro::Task<> uploadAvatar(State state, PickedImage picked, QString mimeType)
{
    const std::shared_ptr<ImageUploadRepository> uploads =
        state->container().read(imageUploadRepositoryProvider);
    const QString name = chatGroupAvatarUploadName(picked.pickedName, mimeType);
    auto uploading = uploads->uploadImage(std::move(picked.bytes), name, mimeType,
                                          QStringLiteral("chat_group_avatar"));
    const UploadedImage uploaded = co_await std::move(uploading);
    const QString assetId = uploaded.requireAssetId();
    // The version the change is based on is the one shown once the upload is done.
    if (!live(state) || !state->detail())
        co_return;
    ChatGroupUpdate update;
    update.avatarAssetId = assetId;
    co_await writeGroup(state, *state->detail(), std::move(update));
}

// --- the viewer's preference

QCoro::Task<> submitPin(State state, std::shared_ptr<ImNotificationPreferenceSync> sync,
                        std::shared_ptr<ImChatClient> client, QString imGroupId, bool pinned,
                        qint64 version)
{
    // Without an IM group there is no conversation to pin. A null client does not stop it here,
    // unlike in submitGroupNotification; it is passed on as it is.
    if (!sync || imGroupId.isEmpty())
        co_return;
    bool carried = true;
    // The exception must not escape: the service has already saved the pin, so a failure here is
    // reported as pending and not as a failed save.
    try {
        auto submitting = sync->submitConversationPin(
            std::move(client), groupConversation(imGroupId), pinned, version);
        co_await std::move(submitting);
    } catch (...) {
        carried = false;
    }
    // The service holds the pin; the synchroniser keeps it pending and retries.
    if (!carried && live(state))
        state->showToast(kPinNotCarried, Kind::info);
}

// Passes the group but no mute value or version, unlike submitPin. Failures are swallowed and
// shown as pending in the same way, because the preference itself is already saved.
QCoro::Task<> submitGroupNotification(State state,
                                      std::shared_ptr<ImNotificationPreferenceSync> sync,
                                      std::shared_ptr<ImChatClient> client, QString imGroupId)
{
    if (!sync || !client || imGroupId.isEmpty())
        co_return;
    bool carried = true;
    try {
        auto submitting = sync->submitGroupNotification(std::move(client), imGroupId);
        co_await std::move(submitting);
    } catch (...) {
        carried = false;
    }
    if (!carried && live(state))
        state->showToast(kMuteNotCarried, Kind::info);
}

// The service half of a preference change. It saves, then publishes the answer to the page, the
// remarks, the pins and the message sound mutes. `saved` is filled only if the session still
// holds, which tells updatePreference whether to go on.
QCoro::Task<> writePreference(State state, SessionMark session, QString imGroupId,
                              ChatGroupPreferenceUpdate update,
                              std::shared_ptr<std::optional<ChatGroupConversationPreference>> saved)
{
    const std::shared_ptr<ChatGroupRepository> groups =
        state->container().read(chatGroupRepositoryProvider);
    // Noted before `update` is moved into the call; afterwards its fields can no longer be relied
    // on.
    const bool pinChanged = update.pinned.has_value();
    const bool muteChanged = update.muteNotifications.has_value();
    auto saving = groups->updateConversationPreference(state->groupId(), std::move(update));
    const ChatGroupConversationPreference answer = co_await std::move(saving);
    // What the service now holds is published for the session even when the
    // page has closed meanwhile.
    if (!session.holds())
        co_return;
    *saved = answer;
    // Only existence is asked, not isCurrent(): the session check above is the one that counts
    // here.
    if (state)
        state->replacePreference(answer);
    ProviderContainer &container = *session.container;
    // Offered after a pin or mute change too, since the answer holds the whole preference. A
    // missing remark is offered as an empty text.
    container.read(chatGroupConversationRemarksProvider.notifier())
        .offer(imGroupId, answer.conversationRemark.value_or(QString()));
    // The pin and the sound mute are both keyed by the IM group id, so without one there is
    // nothing to update.
    if (imGroupId.isEmpty())
        co_return;
    if (pinChanged) {
        // The version goes along with the pin, so the receiver can tell which of two offers is
        // newer.
        container.read(conversationPinsProvider.notifier())
            .offer(groupConversation(imGroupId), answer.pinned, answer.version);
    }
    // The provider is not handed the new value; it is dropped so that its value is worked out
    // again.
    if (muteChanged)
        container.invalidate(imMessageSoundGroupMutedProvider(imGroupId));
}

// Saves a preference change in two stages: writePreference under the guard, then the pin or mute
// is submitted to the IM side. Callers fill in only the field they change; the version is added
// here.
QCoro::Task<> updatePreference(State state, ChatGroupPreferenceUpdate update)
{
    if (!live(state) || !state->detail() || !state->preference())
        co_return;
    // The follow-ups go to the IM side of the session the change was made in.
    ProviderContainer &container = state->container();
    // Taken before the first wait. Read later, it would describe whatever session is active then,
    // and the check would always pass.
    const SessionMark session{&container, container.read(sessionIdentityProvider)};
    const QString imGroupId = state->imGroupId();
    const std::shared_ptr<ImNotificationPreferenceSync> sync =
        container.read(imNotificationPreferenceSynchronizerProvider);
    const std::shared_ptr<ImChatClient> client = container.read(imChatClientProvider);
    const bool pinChanged = update.pinned.has_value();
    const bool muteChanged = update.muteNotifications.has_value();
    // The version of the preference shown at this moment, so the service can tell if the change
    // rests on an outdated one.
    update.version = state->preference()->version;

    auto saved = std::make_shared<std::optional<ChatGroupConversationPreference>>();
    ChatGroupSettingsState::Action action = [state, session, imGroupId, update, saved] {
        return writePreference(state, session, imGroupId, update, saved);
    };
    auto guarded = state->guard(std::move(action));
    const bool done = co_await std::move(guarded);
    // Three separate conditions: the guard reported success, an answer was stored, and the session
    // did not change while the guard was finishing.
    if (!done || !*saved || !session.holds())
        co_return;
    // Sends the pin and version from the answer, not the requested ones, so the IM side follows
    // what the service holds.
    if (pinChanged)
        co_await submitPin(state, sync, client, imGroupId, (*saved)->pinned, (*saved)->version);
    // The session is tested again because submitting a pin may have waited in between.
    if (muteChanged && session.holds())
        co_await submitGroupNotification(state, sync, client, imGroupId);
}

// --- the group switches

bool isUncertain(ApiExceptionType type)
{
    // True for errors after which the write may still have been carried out, so the group has to
    // be read again. The false ones are treated as a refusal whose message can be shown directly.
    switch (type) {
    case ApiExceptionType::connection:
    case ApiExceptionType::timeout:
    case ApiExceptionType::server:
    case ApiExceptionType::invalidResponse:
    case ApiExceptionType::unknown:
    case ApiExceptionType::cancelled:
        return true;
    case ApiExceptionType::business:
    case ApiExceptionType::unauthorized:
    case ApiExceptionType::badCertificate:
        return false;
    }
    // Reached only by a value outside the listed ones; it counts as uncertain, which leads to a
    // reread instead of a claim.
    return true;
}

// Tells whether a refusal means that the page itself is outdated and should reload. A missing
// status becomes 0, which matches neither 403 nor 412.
bool isConflictOrRightsLost(const ApiException &error)
{
    const int status = error.statusCode().value_or(0);
    return error.code() == kVersionConflict || status == 403 || status == 412;
}

QString discoveryConfirmedText(const ChatGroupDetail &detail)
{
    return detail.searchByCodeEnabled ? QStringLiteral("已确认：群号查找已开启")
                                      : QStringLiteral("已确认：群号查找已关闭");
}

// Any policy other than "approval" is reported as approval being off.
QString approvalConfirmedText(const ChatGroupDetail &detail)
{
    return detail.joinPolicy == QStringLiteral("approval") ? QStringLiteral("已确认：群审核已开启")
                                                           : QStringLiteral("已确认：群审核已关闭");
}

// A write whose outcome is not known: the group is read again and what the
// service now holds is reported, never what the switch asked for. A read
// older than the write's basis or than what is shown proves nothing.
QCoro::Task<> confirmByReread(State state, qint64 basisVersion,
                              QString (*confirmedText)(const ChatGroupDetail &))
{
    // Stays empty when the read fails, which then takes the same path as a read that proves
    // nothing.
    std::optional<ChatGroupDetail> fetched;
    try {
        const std::shared_ptr<ChatGroupRepository> groups =
            state->container().read(chatGroupRepositoryProvider);
        auto fetching = groups->fetchDetail(state->groupId(), std::nullopt);
        fetched = co_await std::move(fetching);
    } catch (...) {
        fetched.reset();
    }
    if (!live(state))
        co_return;
    const std::optional<ChatGroupDetail> &shown = state->detail();
    // With a write based on version 7 and version 9 shown meanwhile, a read of version 8 passes
    // the basis test but fails against the shown one. It must not replace the newer detail.
    if (!fetched || fetched->id != state->groupId() || fetched->version < basisVersion ||
        (shown && fetched->version < shown->version)) {
        state->showToast(kUnconfirmedReread, Kind::info);
        co_return;
    }
    // True means that the state has dealt with the group itself, so no confirmation follows.
    if (state->applyUnavailableGroup(*fetched))
        co_return;
    state->replaceDetail(*fetched);
    state->showToast(confirmedText(*fetched), Kind::success);
}

// Ends a switch's write: busy off while the page is there, then the reload
// it asked for.
QCoro::Task<> finishSwitch(State state, bool reload)
{
    if (!state)
        co_return;
    // Done even if the state is no longer current, so that it does not stay busy. It also comes
    // before the reload, which therefore starts with busy off.
    state->setBusy(false);
    if (reload && state->isCurrent())
        co_await state->reload();
}

QString discoveryQuestionText(const QString &joinPolicy)
{
    if (joinPolicy == QStringLiteral("approval"))
        return QStringLiteral("开启后，其他用户可以通过完整群号找到本群，入群仍需审核。");
    if (joinPolicy == QStringLiteral("open"))
        return QStringLiteral(
            "开启后，其他用户可以通过完整群号找到本群，并在符合入群条件时直接加入，"
            "无需审核。");
    // For any other policy the text makes no promise about joining and points to the rule shown in
    // the group's details.
    return QStringLiteral(
        "开启后，其他用户可以通过完整群号找到本群。是否可以加入以社群详情中的当前规则为准。");
}

// The order decides: lost rights come first, then a version conflict, then the error type. A 403
// that carries the conflict code is therefore reported as lost rights.
QString readReceiptFailureText(const ApiException &error)
{
    const int status = error.statusCode().value_or(0);
    // An empty optional equals none of the constants, so an error without a code falls through to
    // the status and type tests.
    const std::optional<qint64> code = error.code();
    if (status == 403 || code == kRightsLost || code == kRightsLostElsewhere)
        return QStringLiteral("管理权限已变化，请查看刷新后的群设置");
    if (code == kVersionConflict || status == 412)
        return QStringLiteral("群设置已被其他管理员修改，请确认最新设置后重试");
    switch (error.type()) {
    case ApiExceptionType::connection:
    case ApiExceptionType::timeout:
        // Says that the result is being verified, which fits the reload that
        // runSetGroupReadReceipts starts after this text.
        return QStringLiteral("网络异常，正在核实保存结果，请勿重复提交");
    case ApiExceptionType::business:
    case ApiExceptionType::unauthorized:
        return error.message();
    default:
        return kUnconfirmedReceipts;
    }
}

} // namespace

// Measures after trimming and returns the trimmed text. With a limit of 5, "  ab  " is accepted as
// "ab", while a text of spaces alone has length 0 and gives nullopt.
std::optional<QString> acceptedChatGroupSheetText(const QString &text, int maxLength)
{
    const QString trimmed = text.trimmed();
    const int length = graphemeCount(trimmed);
    if (length < 1 || length > maxLength)
        return std::nullopt;
    return trimmed;
}

// Counts the text as typed, without trimming, so "ab " counts as 3 here while
// acceptedChatGroupSheetText measures 2. The counter can pass the limit for a name that is still
// accepted.
QString chatGroupNameCounterText(const QString &text)
{
    return QString::number(graphemeCount(text)) + QLatin1Char('/') +
           QString::number(kChatGroupNameMaxLength);
}

ChatGroupSettingsEdits::ChatGroupSettingsEdits(ChatGroupSettingsState *state,
                                               ChatGroupSettingsEditsUi ui, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_ui(std::move(ui))
{}

ChatGroupSettingsEdits::~ChatGroupSettingsEdits() = default;

ImagePickRequest ChatGroupSettingsEdits::avatarPickRequest()
{
    ImagePickRequest request;
    request.maxSize = QSize(1280, kUnboundedHeight);
    request.quality = 88;
    return request;
}

// Reads the flow kept in the state and not a member here, so it is false once the state is gone.
bool ChatGroupSettingsEdits::changingAvatar() const
{
    return m_state && m_state->flowRunning(ChatGroupSettingsState::Flow::avatar);
}

bool ChatGroupSettingsEdits::pinSyncPending() const
{
    return m_state && m_state->pinSyncPending();
}

bool ChatGroupSettingsEdits::notificationSyncPending() const
{
    return m_state && m_state->notificationSyncPending();
}

// --- name and notice

QCoro::Task<> ChatGroupSettingsEdits::editGroupName()
{
    // Edits and state are passed as two QPointers because either may be destroyed without the
    // other while the sheet is open.
    return runEditGroupText(this, m_state, GroupText::name);
}

QCoro::Task<> ChatGroupSettingsEdits::editGroupNotice()
{
    return runEditGroupText(this, m_state, GroupText::notice);
}

// The name is the owner's, the notice any manager's; both are saved only
// when the sheet confirms a text that differs from the shown one.
QCoro::Task<> ChatGroupSettingsEdits::runEditGroupText(Self self, State state, GroupText field)
{
    const bool name = field == GroupText::name;
    // m_editingText is shared with the remark sheet, so only one of the three text sheets is open
    // at a time.
    if (!self || !live(state) || !state->detail() || self->m_editingText)
        co_return;
    if (!(name ? state->isOwnerView() : state->isManager()))
        co_return;
    // A reference into `self`, which may be gone after a wait; it is used only to open the sheet.
    const auto &open = name ? self->m_ui.editName : self->m_ui.editNotice;
    if (!open)
        co_return;
    self->m_editingText = true;
    std::optional<QString> answer;
    // A sheet that throws counts as cancelled. Catching it also makes sure that the flag below is
    // lowered again.
    try {
        auto editing = open(name ? state->detail()->name : state->detail()->pinnedNotice);
        answer = co_await std::move(editing);
    } catch (...) {
        answer.reset();
    }
    if (self)
        self->m_editingText = false;
    // The viewer may have taken a long time, so page and detail are tested anew. An empty answer
    // means that the sheet was closed without confirming.
    if (!live(state) || !state->detail() || !answer)
        co_return;
    const std::optional<QString> text = acceptedChatGroupSheetText(
        *answer, name ? kChatGroupNameMaxLength : kChatGroupNoticeMaxLength);
    // Compared with the text shown now, not the one the sheet opened with: if the same text
    // arrived meanwhile, nothing is sent.
    if (!text || *text == (name ? state->detail()->name : state->detail()->pinnedNotice))
        co_return;
    ChatGroupUpdate update;
    if (name)
        update.name = *text;
    else
        update.pinnedNotice = *text;
    co_await updateGroupFields(state, std::move(update),
                               name ? QStringLiteral("群资料已更新")
                                    : QStringLiteral("群公告已发布"));
}

// --- avatar

QCoro::Task<> ChatGroupSettingsEdits::changeGroupAvatar()
{
    return runChangeGroupAvatar(this, m_state);
}

QCoro::Task<> ChatGroupSettingsEdits::runChangeGroupAvatar(Self self, State state)
{
    using Flow = ChatGroupSettingsState::Flow;
    // beginFlow is last so that the flow starts only when the other checks have passed. Its false
    // ends the call without touching a flow that is already running.
    if (!self || !live(state) || state->busy() || !state->detail() || !state->isOwnerView() ||
        !state->beginFlow(Flow::avatar))
        co_return;
    emit self->changed();
    std::optional<PickedImage> picked;
    // Kept apart from `failed` because the two lead to different messages: the picture could not
    // be read, or it could not be processed.
    bool pickFailed = false;
    try {
        const std::shared_ptr<ImagePicker> picker = state->container().read(imagePickerProvider);
        auto picking = picker->pickImage(avatarPickRequest());
        picked = co_await std::move(picking);
    } catch (...) {
        pickFailed = true;
    }
    bool failed = false;
    try {
        if (pickFailed) {
            // If nothing was picked and nothing failed, neither branch applies and the flow ends
            // without a message.
            if (live(state))
                state->showToast(QStringLiteral("无法读取所选图片，请检查相册权限"), Kind::error);
        } else if (picked && state) {
            // The file as picked decides the type: a GIF stays refused
            // although the picker encoded it again.
            const std::optional<QString> declared =
                chatGroupAvatarMimeType(picked->pickedMimeType, picked->pickedName);
            // No accepted type could be found from the picked type and name, so nothing is
            // uploaded.
            if (!declared) {
                if (live(state))
                    state->showToast(QStringLiteral("群头像仅支持 JPG、PNG 或 WebP"), Kind::error);
            } else {
                // The bytes are the prepared ones; they are sent under their own type.
                const QString mimeType = picked->mimeType.trimmed().isEmpty()
                                             ? *declared
                                             : picked->mimeType.trimmed().toLower();
                // The lambda owns a copy of the image, as the action may run after this point and
                // uploadAvatar moves the bytes out of its own copy.
                ChatGroupSettingsState::Action action = [state, image = *picked, mimeType] {
                    return uploadAvatar(state, image, mimeType);
                };
                auto guarded = state->guard(std::move(action), QStringLiteral("群头像已更新"));
                co_await std::move(guarded);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (failed && live(state))
        state->showToast(QStringLiteral("图片处理失败，请重试"), Kind::error);
    // No co_return stands between beginFlow and here, and exceptions are caught above, so the flow
    // is ended on every path while the state exists.
    if (state)
        state->endFlow(Flow::avatar);
    if (self)
        emit self->changed();
}

// --- remark, mute, pin

QCoro::Task<> ChatGroupSettingsEdits::editRemark()
{
    return runEditRemark(this, m_state);
}

// Needs no owner or manager rights, since the remark belongs to the viewer's own preference. It
// follows the same steps as the name sheet up to the answer.
QCoro::Task<> ChatGroupSettingsEdits::runEditRemark(Self self, State state)
{
    if (!self || !live(state) || !state->detail() || !state->preference() || self->m_editingText ||
        !self->m_ui.editRemark)
        co_return;
    self->m_editingText = true;
    std::optional<QString> answer;
    try {
        auto editing =
            self->m_ui.editRemark(state->preference()->conversationRemark.value_or(QString()));
        answer = co_await std::move(editing);
    } catch (...) {
        answer.reset();
    }
    if (self)
        self->m_editingText = false;
    // The state is not tested here because updatePreference does that before it touches it.
    if (!answer)
        co_return;
    ChatGroupPreferenceUpdate update;
    // An empty text goes through, unlike for the name and the notice, so a remark can be removed
    // by clearing it.
    update.conversationRemark = answer->trimmed();
    co_await updatePreference(state, std::move(update));
}

// Not a coroutine: the update is moved into updatePreference's own frame, so nothing local has to
// live until the task ends.
QCoro::Task<> ChatGroupSettingsEdits::setMuted(bool muted)
{
    ChatGroupPreferenceUpdate update;
    update.muteNotifications = muted;
    return updatePreference(m_state, std::move(update));
}

QCoro::Task<> ChatGroupSettingsEdits::setPinned(bool pinned)
{
    ChatGroupPreferenceUpdate update;
    update.pinned = pinned;
    return updatePreference(m_state, std::move(update));
}

QCoro::Task<> ChatGroupSettingsEdits::retryPinSync()
{
    return runRetryPinSync(m_state);
}

// Sends the preference as shown to the IM side once more; nothing is written to the service again.
// The same toast follows if it fails again.
QCoro::Task<> ChatGroupSettingsEdits::runRetryPinSync(State state)
{
    if (!live(state) || !state->preference() || state->imGroupId().isEmpty())
        co_return;
    ProviderContainer &container = state->container();
    co_await submitPin(state, container.read(imNotificationPreferenceSynchronizerProvider),
                       container.read(imChatClientProvider), state->imGroupId(),
                       state->preference()->pinned, state->preference()->version);
}

QCoro::Task<> ChatGroupSettingsEdits::retryGroupNotificationSync()
{
    return runRetryGroupNotificationSync(m_state);
}

QCoro::Task<> ChatGroupSettingsEdits::runRetryGroupNotificationSync(State state)
{
    // An empty IM group id is not tested here, as submitGroupNotification returns on it.
    if (!live(state))
        co_return;
    ProviderContainer &container = state->container();
    co_await submitGroupNotification(state,
                                     container.read(imNotificationPreferenceSynchronizerProvider),
                                     container.read(imChatClientProvider), state->imGroupId());
}

// --- found by group number

QCoro::Task<> ChatGroupSettingsEdits::setGroupDiscovery(bool enabled)
{
    return runSetGroupDiscovery(m_state, enabled);
}

// Takes busy, asks when turning on, writes, and sorts the outcome into confirmed, refused or
// uncertain. From setBusy(true) on, the ways out pass through finishSwitch, which releases busy
// again.
QCoro::Task<> ChatGroupSettingsEdits::runSetGroupDiscovery(State state, bool enabled)
{
    if (!live(state) || state->busy() || !state->detail() || !state->isOwnerView() ||
        !state->isManager())
        co_return;
    // No wait lies between the busy test and this line, so a second tap cannot slip in, not even
    // while the question is open.
    state->setBusy(true);
    // Only turning discovery on is asked about; turning it off is sent at once.
    if (enabled) {
        ChatGroupSettingsQuestion question;
        question.title = QStringLiteral("允许通过群号找到本群？");
        question.text = discoveryQuestionText(state->detail()->joinPolicy);
        question.confirmText = QStringLiteral("开启");
        auto asking = state->ask(std::move(question));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !live(state) || !state->detail()) {
            co_await finishSwitch(state, false);
            co_return;
        }
    }
    // Taken after the question, so the version sent is the one shown when the viewer confirmed.
    const ChatGroupDetail basis = *state->detail();
    std::optional<ChatGroupDetail> answer;
    std::optional<ApiException> refused;
    bool uncertain = false;
    try {
        const std::shared_ptr<GroupDiscoveryRepository> discovery =
            state->container().read(groupDiscoveryRepositoryProvider);
        auto updating = discovery->update(basis.id, enabled, basis.version);
        answer = co_await std::move(updating);
    } catch (const ApiException &error) {
        if (isUncertain(error.type()))
            uncertain = true;
        else
            refused = error;
    } catch (...) {
        uncertain = true;
    }
    // A closed page gets no message and no reread; only busy is released.
    if (!live(state)) {
        co_await finishSwitch(state, false);
        co_return;
    }
    // An answer for another group or with the other value proves nothing about this write, so it
    // is treated like no answer at all.
    if (answer && (answer->id != basis.id || answer->searchByCodeEnabled != enabled))
        uncertain = true;
    if (uncertain) {
        co_await confirmByReread(state, basis.version, &discoveryConfirmedText);
        co_await finishSwitch(state, false);
        co_return;
    }
    if (refused) {
        state->showToast(refused->message(), Kind::error);
        // Reloads only after a conflict or lost rights; other refusals leave what is shown as it
        // is.
        co_await finishSwitch(state, isConflictOrRightsLost(*refused));
        co_return;
    }
    // An answer older than what is shown confirms the value but never
    // replaces the newer detail.
    const std::optional<ChatGroupDetail> &shown = state->detail();
    // `answer` has a value here, because a refused or uncertain outcome has already returned. If
    // it has version 8 while 9 is shown, the detail stays and only the success text appears.
    if (!shown || answer->version >= shown->version)
        state->replaceDetail(*answer);
    state->showToast(enabled ? QStringLiteral("已允许通过群号找到本群")
                             : QStringLiteral("已关闭群号查找，已有成员和邀请不受影响"),
                     Kind::success);
    co_await finishSwitch(state, false);
}

// --- join approval

QCoro::Task<> ChatGroupSettingsEdits::setGroupApproval(bool enabled)
{
    return runSetGroupApproval(m_state, enabled);
}

QCoro::Task<> ChatGroupSettingsEdits::runSetGroupApproval(State state, bool enabled)
{
    // Also refuses while the state is loading, which the other two switches do not test.
    if (!live(state) || state->busy() || state->loading() || !state->detail() ||
        !state->isOwnerView() || !state->isManager())
        co_return;
    const QString wanted = enabled ? QStringLiteral("approval") : QStringLiteral("open");
    // Already the wanted policy: returns before busy is set, so nothing is sent and nothing has to
    // be released.
    if (state->detail()->joinPolicy == wanted)
        co_return;
    state->setBusy(true);
    const ChatGroupDetail basis = *state->detail();
    std::optional<ChatGroupDetail> answer;
    std::optional<ApiException> refused;
    bool failed = false;
    try {
        const std::shared_ptr<ChatGroupRepository> groups =
            state->container().read(chatGroupRepositoryProvider);
        ChatGroupUpdate update;
        update.joinPolicy = wanted;
        // Called directly and not through state->guard, because the kind of error decides what
        // happens next.
        auto updating = groups->updateGroup(basis, std::move(update));
        answer = co_await std::move(updating);
    } catch (const ApiException &error) {
        refused = error;
    } catch (...) {
        failed = true;
    }
    if (!live(state)) {
        co_await finishSwitch(state, false);
        co_return;
    }
    if (refused) {
        // No answer: what the service holds now is read, as for discovery.
        const ApiExceptionType type = refused->type();
        // Narrower than isUncertain(): only a lost connection or a timeout leads to a reread here,
        // and other errors show their own message.
        if (type == ApiExceptionType::connection || type == ApiExceptionType::timeout) {
            co_await confirmByReread(state, basis.version, &approvalConfirmedText);
            co_await finishSwitch(state, false);
            co_return;
        }
        state->showToast(refused->message(), Kind::error);
        co_await finishSwitch(state, isConflictOrRightsLost(*refused));
        co_return;
    }
    // An answer that does not match is reported as a failure here, where the discovery switch
    // would read the group again.
    if (failed || !answer || answer->id != basis.id || answer->joinPolicy != wanted) {
        state->showToast(kApprovalFailed, Kind::error);
        co_await finishSwitch(state, false);
        co_return;
    }
    const std::optional<ChatGroupDetail> &shown = state->detail();
    // With version 9 shown and an answer of version 8, neither the detail nor a success text
    // follows; the newer detail stands without a word.
    if (!shown || shown->version <= answer->version) {
        state->replaceDetail(*answer);
        state->showToast(enabled ? QStringLiteral("已开启群审核")
                                 : QStringLiteral("已关闭群审核，已有申请仍需处理"),
                         Kind::success);
    }
    co_await finishSwitch(state, false);
}

// --- read receipts

QCoro::Task<> ChatGroupSettingsEdits::setGroupReadReceipts(bool enabled)
{
    return runSetGroupReadReceipts(m_state, enabled);
}

// Open to managers, not just the owner, but refused while another management change is pending. It
// asks in both directions, unlike discovery, which asks only when turning on.
QCoro::Task<> ChatGroupSettingsEdits::runSetGroupReadReceipts(State state, bool enabled)
{
    if (!live(state) || state->busy() || !state->detail() || !state->isManager() ||
        state->managementChangePending())
        co_return;
    state->setBusy(true);
    ChatGroupSettingsQuestion question;
    question.title =
        enabled ? QStringLiteral("开启群消息已读回执？") : QStringLiteral("关闭群消息已读回执？");
    question.text = QStringLiteral("对全群新消息生效，已有消息的已读状态和成员名单不受影响。"
                                   "旧版本客户端可能不支持此设置。");
    auto asking = state->ask(std::move(question));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !live(state) || !state->detail()) {
        co_await finishSwitch(state, false);
        co_return;
    }
    const ChatGroupDetail basis = *state->detail();
    std::optional<ChatGroupDetail> answer;
    std::optional<ApiException> refused;
    try {
        const std::shared_ptr<GroupReadReceiptRepository> receipts =
            state->container().read(groupReadReceiptRepositoryProvider);
        auto updating = receipts->update(basis.id, enabled, basis.version);
        answer = co_await std::move(updating);
    } catch (const ApiException &error) {
        refused = error;
    } catch (...) {
        // Both `answer` and `refused` are then empty, which leads to the unconfirmed text below.
        answer.reset();
    }
    if (!live(state)) {
        co_await finishSwitch(state, false);
        co_return;
    }
    // The version must have grown: with a basis of 7, an answer still at 7 does not count as saved
    // even if its value matches.
    if (answer && answer->id == basis.id && answer->readReceiptsEnabled == enabled &&
        answer->version > basis.version) {
        state->replaceDetail(*answer);
        state->showToast(enabled ? QStringLiteral("已开启，仅对新消息生效")
                                 : QStringLiteral("已关闭，仅对新消息生效"),
                         Kind::success);
        co_await finishSwitch(state, false);
        co_return;
    }
    // A refusal is shown as an error with its reason. A missing or unconvincing answer is only
    // information, since the change may have been saved.
    state->showToast(refused ? readReceiptFailureText(*refused) : kUnconfirmedReceipts,
                     refused ? Kind::error : Kind::info);
    // Reloads whatever the reason was, because the texts send the viewer to the refreshed settings
    // to see what holds.
    co_await finishSwitch(state, true);
}

} // namespace orvat
