/*
 * Keeps the unfinished group creation of the current user in memory and in the preferences, as one
 * JSON text per owner. The controller's edits read current(), derive a new draft with
 * changedDraft() and pass it to set(), which shows it first and then stores it. Loads, saves and
 * clears all go through m_writes. The later steps run from prepareSubmission() through
 * markCreated() to markSdkCreateInvoked(), and a recorded group id blocks further edits of the
 * invitees and the avatar.
 */
#include "chat_group_creation_draft_store.h"

#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/managers/ov_user_manager_provider.h"
#include "framework/crypto/uuid.h"
#include "framework/json/json.h"

#include <QHash>

namespace orvat {

namespace {

QString removeFailedText()
{
    return QStringLiteral("建群草稿保存失败");
}

// The owner can never be an invitee. Here the entry is dropped silently, while
// toggleInviteeWithResult() answers invalidInvitee.
QList<ChatGroupInvitee> withoutOwner(const QList<ChatGroupInvitee> &invitees, qint64 owner)
{
    QList<ChatGroupInvitee> kept;
    for (const ChatGroupInvitee &invitee : invitees) {
        if (invitee.userId != owner)
            kept.append(invitee);
    }
    return kept;
}

} // namespace

SharedPreferencesChatGroupCreationDraftPersistence::
    SharedPreferencesChatGroupCreationDraftPersistence(Preferences preferences,
                                                       std::shared_ptr<Clock> clock)
    : m_preferences(std::move(preferences))
    , m_clock(std::move(clock))
{}

QString SharedPreferencesChatGroupCreationDraftPersistence::key(qint64 ownerUserId)
{
    // One entry per account: owner 42 gets the suffix "42", so accounts on one device do not
    // overwrite each other's drafts.
    return QStringLiteral("orvat_chat_group_creation_draft_v1_") + QString::number(ownerUserId);
}

QCoro::Task<std::optional<ChatGroupCreationDraft>>
SharedPreferencesChatGroupCreationDraftPersistence::load(qint64 ownerUserId)
{
    // The static helpers take copies, so their coroutines do not depend on this object. The time
    // for the expiry check is taken here, at the call.
    return read(m_preferences, m_clock->nowUtc(), ownerUserId);
}

QCoro::Task<> SharedPreferencesChatGroupCreationDraftPersistence::save(ChatGroupCreationDraft draft)
{
    return write(m_preferences, std::move(draft));
}

QCoro::Task<> SharedPreferencesChatGroupCreationDraftPersistence::clear(qint64 ownerUserId)
{
    return remove(m_preferences, ownerUserId);
}

QCoro::Task<std::optional<ChatGroupCreationDraft>>
SharedPreferencesChatGroupCreationDraftPersistence::read(Preferences preferences, QDateTime now,
                                                         qint64 ownerUserId)
{
    const QString storageKey = key(ownerUserId);
    const std::optional<QString> stored = preferences.getString(storageKey);
    if (!stored) {
        // A value of another type is no draft either.
        if (preferences.contains(storageKey))
            co_await preferences.remove(storageKey);
        co_return std::nullopt;
    }
    std::optional<ChatGroupCreationDraft> draft;
    try {
        // Text that is no JSON leaves `draft` empty, and JSON of the wrong shape throws
        // FormatException; both end in the removal below.
        const std::optional<Json> json = tryParseJson(stored->toUtf8());
        if (json)
            draft = ChatGroupCreationDraft::fromJson(*json);
    } catch (const FormatException &) {
        draft.reset();
    }
    // A draft naming owner 7 under the key of owner 42 is discarded like an expired one. The
    // result of this removal is not checked: the caller gets no draft either way.
    if (!draft || draft->ownerUserId != ownerUserId || draft->isExpiredAt(now)) {
        co_await preferences.remove(storageKey);
        co_return std::nullopt;
    }
    co_return draft;
}

QCoro::Task<>
SharedPreferencesChatGroupCreationDraftPersistence::write(Preferences preferences,
                                                          ChatGroupCreationDraft draft)
{
    const QString text = QString::fromUtf8(toJsonBytes(draft.toJson()));
    const bool stored = co_await preferences.setString(key(draft.ownerUserId), text);
    // Preferences report failure as false. Throwing here is what lets set() take the unsaved draft
    // back.
    if (!stored)
        throw ChatGroupCreationStateError(removeFailedText());
}

QCoro::Task<> SharedPreferencesChatGroupCreationDraftPersistence::remove(Preferences preferences,
                                                                         qint64 ownerUserId)
{
    const bool removed = co_await preferences.remove(key(ownerUserId));
    if (!removed)
        throw ChatGroupCreationStateError(removeFailedText());
}

std::shared_ptr<ChatGroupCreationDraftPersistence> makeChatGroupCreationDraftPersistence(Ref &ref)
{
    return std::make_shared<SharedPreferencesChatGroupCreationDraftPersistence>(
        ref.watch(preferencesProvider), ref.watch(clockProvider));
}

QCoro::Task<ChatGroupCreationDraft> ChatGroupCreationDraftController::build()
{
    // Watched only so that a change of user builds the controller again; the user itself is read
    // from the manager below.
    ref().watch(ovCurrentUserProvider);
    const std::shared_ptr<OVUserManager> users = ref().read(ovUserManagerProvider);
    const std::optional<OVUser> user = users ? users->currentUser() : std::nullopt;
    bool numeric = false;
    // " 42 " gives 42, while "u42" or an empty id leaves `numeric` false and fails the build,
    // since drafts are keyed by number.
    const qint64 owner = user ? user->id().trimmed().toLongLong(&numeric) : 0;
    if (!user || !numeric)
        throw ChatGroupCreationStateError(QStringLiteral("当前用户信息尚未恢复"));
    const auto persistence = ref().watch(chatGroupCreationDraftPersistenceProvider);
    // Both members are set before the first co_await: set() and clear() use m_persistence later,
    // and now() needs m_clock.
    m_persistence = persistence;
    m_clock = ref().read(clockProvider);
    // A user who may not create groups loses a draft stored earlier and starts with an empty one.
    if (!users->canCreateChatGroup()) {
        auto start = [persistence, owner] { return clearAfter(persistence, owner); };
        co_await m_writes.enqueue(std::move(start));
        co_return ChatGroupCreationDraft::empty(owner, now());
    }
    // The load uses the same queue as the writes, so it takes its turn with saves and clears.
    auto start = [persistence, owner] { return persistence->load(owner); };
    const std::optional<ChatGroupCreationDraft> stored =
        co_await m_writes.enqueue(std::move(start));
    co_return stored.value_or(ChatGroupCreationDraft::empty(owner, now()));
}

std::optional<ChatGroupCreationDraft> ChatGroupCreationDraftController::current() const
{
    const AsyncValue<ChatGroupCreationDraft> value = state();
    // Without a value, as during the first load, there is no draft; the editing methods then
    // change nothing.
    if (!value.hasValue())
        return std::nullopt;
    return value.value();
}

QDateTime ChatGroupCreationDraftController::now() const
{
    return m_clock ? m_clock->nowUtc() : QDateTime::currentDateTimeUtc();
}

// Static, with the persistence held by value: a queued save keeps its store and its draft even
// when the controller is gone. clearAfter() does the same.
QCoro::Task<> ChatGroupCreationDraftController::saveAfter(
    std::shared_ptr<ChatGroupCreationDraftPersistence> persistence, ChatGroupCreationDraft draft)
{
    co_await persistence->save(std::move(draft));
}

QCoro::Task<> ChatGroupCreationDraftController::clearAfter(
    std::shared_ptr<ChatGroupCreationDraftPersistence> persistence, qint64 ownerUserId)
{
    co_await persistence->clear(ownerUserId);
}

QCoro::Task<> ChatGroupCreationDraftController::set(ChatGroupCreationDraft draft)
{
    // Taken before the wait, because the controller may be gone when the save returns.
    const auto alive = lifetime();
    const std::optional<ChatGroupCreationDraft> previous = current();
    // Shown before it is stored, so a second edit made during the save builds on this draft and
    // does not lose it.
    setValue(draft);
    const auto persistence = m_persistence;
    auto start = [persistence, draft] { return saveAfter(persistence, draft); };
    QCoro::Task<> saving = m_writes.enqueue(std::move(start));
    try {
        co_await std::move(saving);
    } catch (...) {
        // Memory follows the store: what could not be stored is not shown,
        // unless something newer replaced it meanwhile.
        if (alive && previous && current() == draft)
            setValue(*previous);
        throw;
    }
}

QCoro::Task<ChatGroupSelectionResult>
ChatGroupCreationDraftController::toggleInviteeWithResult(ChatGroupInvitee invitee,
                                                          ChatGroupCreationPolicy policy)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft)
        co_return ChatGroupSelectionResult::unavailable;
    // The checks run in a fixed order, so an invalid person is reported as such even when the
    // draft is locked by a created group.
    if (!invitee.isValid() || invitee.userId == draft->ownerUserId)
        co_return ChatGroupSelectionResult::invalidInvitee;
    if (draft->createdGroupId)
        co_return ChatGroupSelectionResult::locked;
    QHash<qint64, ChatGroupInvitee> byUser;
    for (const ChatGroupInvitee &selected : draft->selectedInvitees)
        byUser.insert(selected.userId, selected);
    // Removal comes before the limit check, so a full selection can still shrink. With a limit of
    // 3 and three people chosen, a fourth gives limitReached, while picking one of the three again
    // leaves two.
    const bool removed = byUser.remove(invitee.userId) > 0;
    if (!removed) {
        if (byUser.size() >= policy.inviteeLimit())
            co_return ChatGroupSelectionResult::limitReached;
        byUser.insert(invitee.userId, invitee);
    }
    ChatGroupCreationDraftChange change;
    // A QHash has no fixed order; ordering by user id keeps the list independent of the order in
    // which people were picked.
    change.selectedInvitees = normalizeChatGroupInvitees(byUser.values(), InviteeOrder::ByUserId);
    // The key stays with the body it was made for: prepareSubmission() makes
    // a new one for another body, and picking the same people again after a
    // lost answer must repeat the request the service may already hold.
    change.clearCreatedGroup = true;
    co_await set(changedDraft(*draft, change, now()));
    co_return ChatGroupSelectionResult::changed;
}

QCoro::Task<> ChatGroupCreationDraftController::replaceInvitees(QList<ChatGroupInvitee> invitees,
                                                                ChatGroupCreationPolicy policy)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || draft->createdGroupId)
        co_return;
    // The limit is checked after the owner is taken out: with a limit of 3, a list of the owner
    // and three others fits.
    const QList<ChatGroupInvitee> selection = normalizeChatGroupInvitees(
        withoutOwner(invitees, draft->ownerUserId), InviteeOrder::ByUserId);
    // A list that is too long is refused whole, not shortened, and the caller gets no sign of it.
    if (selection.size() > policy.inviteeLimit())
        co_return;
    ChatGroupCreationDraftChange change;
    change.selectedInvitees = selection;
    co_await set(changedDraft(*draft, change, now()));
}

QCoro::Task<> ChatGroupCreationDraftController::updateAvatar(std::optional<QString> assetId,
                                                             std::optional<QString> url)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || draft->createdGroupId)
        co_return;
    const QString asset = assetId.value_or(QString()).trimmed();
    const QString link = url.value_or(QString()).trimmed();
    ChatGroupCreationDraftChange change;
    // The asset id decides: a blank one clears the avatar and ignores any link, while an asset
    // without a link is kept with no link in the change.
    change.clearAvatar = asset.isEmpty();
    if (!asset.isEmpty()) {
        change.avatarAssetId = asset;
        if (!link.isEmpty())
            change.avatarUrl = link;
    }
    co_await set(changedDraft(*draft, change, now()));
}

QCoro::Task<std::optional<ChatGroupCreationDraft>>
ChatGroupCreationDraftController::prepareSubmission()
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || draft->createdGroupId)
        co_return std::nullopt;
    const QString signature = draft->payloadSignature();
    // The same content keeps its key. A first call stores key K1 for signature S1, and a retry
    // returns K1; after an edit gives S2, the next call makes K2.
    if (draft->idempotencyKey && draft->idempotencyPayloadSignature == signature)
        co_return draft;
    ChatGroupCreationDraftChange change;
    change.idempotencyKey = Uuid::v4();
    change.idempotencyPayloadSignature = signature;
    const ChatGroupCreationDraft next = changedDraft(*draft, change, now());
    // The key is stored before the caller receives it, so a request sent with it can be repeated
    // after a restart. If saving fails, this throws and no draft is returned.
    co_await set(next);
    co_return next;
}

QCoro::Task<> ChatGroupCreationDraftController::markCreated(qint64 groupId)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || groupId <= 0)
        co_return;
    ChatGroupCreationDraftChange change;
    // From here on prepareSubmission(), toggling, replacing invitees and avatar changes do nothing
    // to the draft. The SDK flag starts at false for this group.
    change.createdGroupId = groupId;
    change.clientCreateSdkInvoked = false;
    co_await set(changedDraft(*draft, change, now()));
}

QCoro::Task<bool> ChatGroupCreationDraftController::markSdkCreateInvoked(qint64 groupId)
{
    // True means this call recorded the step. For group 88 the first call returns true and a
    // second one false. An unset flag counts as not invoked, and another group's id is refused.
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || groupId <= 0 || draft->createdGroupId != groupId ||
        draft->clientCreateSdkInvoked == true)
        co_return false;
    ChatGroupCreationDraftChange change;
    change.clientCreateSdkInvoked = true;
    // The flag is saved before true is returned, so a caller that waits for the answer starts the
    // SDK step with the mark already stored.
    co_await set(changedDraft(*draft, change, now()));
    co_return true;
}

QCoro::Task<bool>
ChatGroupCreationDraftController::markSdkCreateDefinitelyNotCreated(qint64 groupId)
{
    // Undoes only a recorded invocation of this same group; an unset or false flag gives false.
    // Afterwards markSdkCreateInvoked() can return true again.
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || groupId <= 0 || draft->createdGroupId != groupId ||
        draft->clientCreateSdkInvoked != true)
        co_return false;
    ChatGroupCreationDraftChange change;
    change.clientCreateSdkInvoked = false;
    co_await set(changedDraft(*draft, change, now()));
    co_return true;
}

QCoro::Task<> ChatGroupCreationDraftController::clear()
{
    const auto alive = lifetime();
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft)
        co_return;
    const auto persistence = m_persistence;
    const qint64 owner = draft->ownerUserId;
    auto start = [persistence, owner] { return clearAfter(persistence, owner); };
    // The reverse of set(): the store goes first and memory follows, so a failed removal throws
    // and leaves the draft on show.
    co_await m_writes.enqueue(std::move(start));
    // The stored draft is gone by now, but a controller that ended during the wait has no state
    // left to set.
    if (!alive)
        co_return;
    setValue(ChatGroupCreationDraft::empty(owner, now()));
}

} // namespace orvat
