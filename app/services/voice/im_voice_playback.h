#pragma once

#include "app/models/im/im_message_contents.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace orvat {

enum class ImVoicePlaybackStatus { idle, loading, playing, paused, failed };

// What the conversation page shows of voice playback: which message (by the
// caller's key), its status, position and duration.
struct ImVoicePlaybackState
{
    std::optional<QString> messageKey;
    ImVoicePlaybackStatus status = ImVoicePlaybackStatus::idle;
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};

    static ImVoicePlaybackState idle() { return {}; }
    static ImVoicePlaybackState failed()
    {
        return {std::nullopt, ImVoicePlaybackStatus::failed, {}, {}};
    }

    friend bool operator==(const ImVoicePlaybackState &, const ImVoicePlaybackState &) = default;
};

// A voice message without a playable source: "语音文件不可用".
class ImVoiceUnavailableError : public std::runtime_error
{
public:
    ImVoiceUnavailableError();
    static QString message() { return QStringLiteral("语音文件不可用"); }
};

// Every source of a voice message failed; one summary per attempt.
class ImVoicePlaybackException : public std::runtime_error
{
public:
    explicit ImVoicePlaybackException(QStringList attempts);
    const QStringList &attempts() const { return m_attempts; }
    // The attempts joined with ";".
    QString diagnostic() const { return m_attempts.join(QLatin1Char(';')); }

private:
    QStringList m_attempts;
};

// The local file first (as a file URI), then the URL when it is https with a
// host; nothing without a voice content. An http URL is never played.
QList<QUrl> resolveImVoicePlaybackSources(const std::optional<ImVoiceContent> &voice);

// "source=<scheme>,error=PlayerException,code=<code>" for the player's own
// errors, else "source=<scheme>,error=<type name>".
QString summarizeImVoicePlaybackAttempt(std::exception_ptr error, const QUrl &uri);

} // namespace orvat
