#pragma once

#include "app/models/chat_group/chat_group_creation_draft.h"
#include "app/models/chat_group/chat_group_creation_policy.h"
#include "framework/async/clock.h"
#include "framework/async/serial_queue.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace orvat {

// A creation step that cannot go on; its text is technical and never shown.
class ChatGroupCreationStateError : public std::runtime_error
{
public:
    explicit ChatGroupCreationStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Where each account's creation draft is kept.
class ChatGroupCreationDraftPersistence
{
public:
    virtual ~ChatGroupCreationDraftPersistence() = default;
    // The stored draft; a draft that cannot be read, belongs to another
    // owner or has expired is removed and reads as nothing.
    virtual QCoro::Task<std::optional<ChatGroupCreationDraft>> load(qint64 ownerUserId) = 0;
    // Completes only once the draft is stored for good; throws
    // ChatGroupCreationStateError when the store cannot say so.
    virtual QCoro::Task<> save(ChatGroupCreationDraft draft) = 0;
    virtual QCoro::Task<> clear(qint64 ownerUserId) = 0;
};

// One preference per account: "orvat_chat_group_creation_draft_v1_" + the
// owner's decimal id, holding the draft's JSON text.
class SharedPreferencesChatGroupCreationDraftPersistence final
    : public ChatGroupCreationDraftPersistence
{
public:
    SharedPreferencesChatGroupCreationDraftPersistence(Preferences preferences,
                                                       std::shared_ptr<Clock> clock);

    static QString key(qint64 ownerUserId);

    QCoro::Task<std::optional<ChatGroupCreationDraft>> load(qint64 ownerUserId) override;
    QCoro::Task<> save(ChatGroupCreationDraft draft) override;
    QCoro::Task<> clear(qint64 ownerUserId) override;

private:
    static QCoro::Task<std::optional<ChatGroupCreationDraft>>
    read(Preferences preferences, QDateTime now, qint64 ownerUserId);
    static QCoro::Task<> write(Preferences preferences, ChatGroupCreationDraft draft);
    static QCoro::Task<> remove(Preferences preferences, qint64 ownerUserId);

    Preferences m_preferences;
    std::shared_ptr<Clock> m_clock;
};

std::shared_ptr<ChatGroupCreationDraftPersistence> makeChatGroupCreationDraftPersistence(Ref &ref);
inline const Provider<std::shared_ptr<ChatGroupCreationDraftPersistence>>
    chatGroupCreationDraftPersistenceProvider(makeChatGroupCreationDraftPersistence);

// The signed-in user's creation draft. Rebuilt when the current user
// changes; an account that may not create groups gets an empty draft and its
// stored one is removed. Every change shows at once and is then saved, one
// save after the other in call order; a save that fails reaches its caller
// and, while nothing newer was shown, takes the change back.
class ChatGroupCreationDraftController : public AsyncNotifier<ChatGroupCreationDraft>
{
public:
    QCoro::Task<ChatGroupSelectionResult> toggleInviteeWithResult(ChatGroupInvitee invitee,
                                                                  ChatGroupCreationPolicy policy);
    // The whole selection, as the managed-group picker returns it.
    QCoro::Task<> replaceInvitees(QList<ChatGroupInvitee> invitees, ChatGroupCreationPolicy policy);
    // A blank asset id clears the avatar.
    QCoro::Task<> updateAvatar(std::optional<QString> assetId, std::optional<QString> url);
    // The draft to submit, with an Idempotency-Key made for its very body
    // (the stored one while the body is unchanged); nothing once the service
    // holds a group for it.
    QCoro::Task<std::optional<ChatGroupCreationDraft>> prepareSubmission();
    QCoro::Task<> markCreated(qint64 groupId);
    // True only when this call recorded the change, and it is stored.
    QCoro::Task<bool> markSdkCreateInvoked(qint64 groupId);
    QCoro::Task<bool> markSdkCreateDefinitelyNotCreated(qint64 groupId);
    QCoro::Task<> clear();

    std::optional<ChatGroupCreationDraft> current() const;

protected:
    QCoro::Task<ChatGroupCreationDraft> build() override;

private:
    static QCoro::Task<> saveAfter(std::shared_ptr<ChatGroupCreationDraftPersistence> persistence,
                                   ChatGroupCreationDraft draft);
    static QCoro::Task<> clearAfter(std::shared_ptr<ChatGroupCreationDraftPersistence> persistence,
                                    qint64 ownerUserId);
    QCoro::Task<> set(ChatGroupCreationDraft draft);
    QDateTime now() const;

    std::shared_ptr<ChatGroupCreationDraftPersistence> m_persistence;
    std::shared_ptr<Clock> m_clock;
    SerialQueue m_writes;
};

inline const AsyncNotifierProvider<ChatGroupCreationDraftController> chatGroupCreationDraftProvider;

} // namespace orvat
