#pragma once

#include "app/session/session_state.h"
#include "framework/async/serial_queue.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace orvat {

// A switch change that could not be made.
class MessageSoundPreferenceError : public std::runtime_error
{
public:
    explicit MessageSoundPreferenceError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Where each account's new-message sound switch is kept.
class MessageSoundPreferencePersistence
{
public:
    virtual ~MessageSoundPreferencePersistence() = default;
    // The stored switch, or nothing.
    virtual QCoro::Task<std::optional<bool>> read(QString userId) = 0;
    // MessageSoundPreferenceError "新消息提示音设置保存失败" when the store refuses.
    virtual QCoro::Task<> write(QString userId, bool enabled) = 0;
};

// A boolean preference per account: "orvat_message_sound_v1_" + the
// URI-component encoding of the user id. The preferences must be open.
class SharedPreferencesMessageSoundPreferencePersistence final
    : public MessageSoundPreferencePersistence
{
public:
    explicit SharedPreferencesMessageSoundPreferencePersistence(Preferences preferences);

    static QString key(const QString &userId);

    QCoro::Task<std::optional<bool>> read(QString userId) override;
    QCoro::Task<> write(QString userId, bool enabled) override;

private:
    static QCoro::Task<> store(Preferences preferences, QString key, bool enabled);

    Preferences m_preferences;
};

std::shared_ptr<MessageSoundPreferencePersistence> makeMessageSoundPreferencePersistence(Ref &ref);
inline const Provider<std::shared_ptr<MessageSoundPreferencePersistence>>
    messageSoundPreferencePersistenceProvider(makeMessageSoundPreferencePersistence);

// Whether new messages play the alert sound, for the signed-in account; true
// when nothing is stored and when nobody is signed in. Rebuilt for every
// session identity; reads and writes of the preference run in call order.
class MessageSoundPreferenceController : public AsyncNotifier<bool>
{
public:
    // Shows the new value at once and saves it; on failure the old value
    // comes back and the failure reaches the caller. Nothing happens while
    // the switch loads or saves, or when it already has that value. Signed
    // out: MessageSoundPreferenceError "当前账号未登录".
    QCoro::Task<> setEnabled(bool enabled);

protected:
    QCoro::Task<bool> build() override;

private:
    static QCoro::Task<bool> load(std::shared_ptr<MessageSoundPreferencePersistence> persistence,
                                  QString userId);
    static QCoro::Task<> save(std::shared_ptr<MessageSoundPreferencePersistence> persistence,
                              QString userId, bool enabled,
                              std::weak_ptr<MessageSoundPreferenceController> owner, int generation,
                              SessionIdentity identity);
    bool isCurrent(int generation, const SessionIdentity &identity) const;

    int m_generation = 0;
    SessionIdentity m_identity;
    std::shared_ptr<MessageSoundPreferencePersistence> m_persistence;
    SerialQueue m_queue;
};

inline const AsyncNotifierProvider<MessageSoundPreferenceController> messageSoundPreferenceProvider;

} // namespace orvat
