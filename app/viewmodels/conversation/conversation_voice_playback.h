#pragma once

#include "app/models/im/im_message.h"
#include "app/services/voice/im_message_sound_audio_guard.h"
#include "app/services/voice/im_voice_playback.h"
#include "framework/async/stream.h"
#include "framework/logging/logger.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ImMessageActionClient;
class ImVoicePlaybackController;

// The signed-in account a tap started under; a tap whose scope is no longer
// the current one gives up.
struct ConversationVoiceScope
{
    QString userId;
    qint64 generation = 0;
    friend bool operator==(const ConversationVoiceScope &,
                           const ConversationVoiceScope &) = default;
};

// The chat page's voice playback: taps on voice bubbles play, pause or resume
// through the one playback controller, the newest tap wins, and the app's
// audio is held through a lease of the sound guard for exactly as long as a
// voice message loads, plays or is paused, so no alert sounds over it.
class ConversationVoicePlayback : public QObject
{
    Q_OBJECT

public:
    struct Sources
    {
        std::shared_ptr<ImVoicePlaybackController> controller;
        std::shared_ptr<ImMessageSoundAudioGuard> audio;
        // Asked at each tap; a tap without a client fails like a resolve.
        std::function<std::shared_ptr<ImMessageActionClient>()> client;
        // None while nobody is signed in for this page.
        std::function<std::optional<ConversationVoiceScope>()> scope;
        Logger logger;
    };

    static QString damagedText() { return QStringLiteral("该语音文件已损坏，请发送方重新录制"); }
    static QString unavailableText() { return QStringLiteral("语音暂时无法播放，请稍后重试"); }

    explicit ConversationVoicePlayback(Sources sources, QObject *parent = nullptr);
    // Running taps give up and every held lease is released.
    ~ConversationVoicePlayback() override;

    const ImVoicePlaybackState &state() const;
    // Leases held by taps that run or by the playback in progress.
    int heldLeases() const { return int(m_held.size()); }

    // Plays, pauses or resumes `message`. Ends when the tap has done its part
    // (never fails: failures are logged and toasted).
    QCoro::Task<> toggle(ImMessagePtr message);
    // Stops whatever plays and gives back every lease.
    QCoro::Task<> stop();

    // "error=<type>..." for the log; never the error's own text.
    static QString failureSummary(const std::exception_ptr &error);

signals:
    void stateChanged(const ImVoicePlaybackState &state);
    void toast(const QString &text);

private:
    using Alive = std::shared_ptr<bool>;

    bool isLatest(quint64 request, const ConversationVoiceScope &scope) const;
    void claim(quint64 lease);
    void release(quint64 lease);
    void followPlayer();
    void reportFailure(const QString &stage, const std::exception_ptr &error);

    static QCoro::Task<> toggleFor(ConversationVoicePlayback *self, Alive alive,
                                   ImMessagePtr message);
    static QCoro::Task<> stopFor(ConversationVoicePlayback *self, Alive alive);

    Sources m_sources;
    Alive m_alive = std::make_shared<bool>(true);
    StreamSubscription m_states;
    quint64 m_request = 0;
    quint64 m_leaseNumbers = 0;
    std::map<quint64, ImMessageSoundAudioLease> m_held;
    std::optional<quint64> m_current;
};

} // namespace orvat
