#pragma once

#include "im_message.h"
#include "im_message_enums.h"
#include "im_send_options.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace orvat {

// What a media send tells its caller as it goes: the service's id once known,
// and the upload progress in percent.
struct ImMediaSendUpdate
{
    std::optional<QString> providerMessageId;
    std::optional<int> progress;

    friend bool operator==(const ImMediaSendUpdate &, const ImMediaSendUpdate &) = default;
};

// A finished voice recording.
struct ImVoiceRecording
{
    QString path;
    qint64 durationSeconds = 0;

    friend bool operator==(const ImVoiceRecording &, const ImVoiceRecording &) = default;
};

enum class ImMediaPhase { preparing, uploading, confirming, sent, failed, unknown };

// Why a media send failed.
enum class ImMediaFailureCause {
    error,    // anything but a refusal: once the upload began, it may still arrive
    rejected, // the service refused the content
};

// One outgoing image, file or voice message: what is sent (kind, source and,
// for voice, the recording; the IM client reads only these) and the state
// the chat page shows under it.
class ImMediaDraft
{
public:
    using ReleaseSource = std::function<void()>;

    ImMediaDraft(ImMessageKind kind, ImBinarySource source,
                 std::optional<ImVoiceRecording> voice = std::nullopt,
                 ReleaseSource releaseSource = {});

    ImMessageKind kind = ImMessageKind::file;
    ImBinarySource source;
    std::optional<ImVoiceRecording> voice;

    // Every SDK message id seen for this send.
    const QSet<QString> &messageIds() const { return m_messageIds; }
    ImMediaPhase phase() const { return m_phase; }
    // A multiple of 5, or 100.
    std::optional<int> progress() const { return m_progress; }
    // An update arrived since the last (re)start.
    bool inFlight() const { return m_inFlight; }
    bool released() const { return m_released; }
    ImMessagePtr sentMessage() const { return m_sentMessage; }

    // Takes a report; true when label() changed (callers repaint only then).
    // Progress that goes backwards, leaves 0..100, or reaches a draft that is
    // sent, failed or awaiting confirmation changes nothing.
    bool update(const ImMediaSendUpdate &update);
    void confirm(const ImMessagePtr &message);
    // Ignored once confirmed. An error after the upload began leaves the
    // draft awaiting confirmation (the service may still deliver it).
    void fail(ImMediaFailureCause cause = ImMediaFailureCause::error);
    // Back to preparing, for a retry the user asked for.
    void restart();
    // Frees the source; only the first call does anything.
    void release();

    // "准备发送…", "上传中…", "上传中 45%", "发送中…", "", "发送失败，长按可重试"
    // or "发送结果待确认".
    QString label() const;

private:
    void addMessageId(const std::optional<QString> &id);

    ReleaseSource m_releaseSource;
    QSet<QString> m_messageIds;
    ImMediaPhase m_phase = ImMediaPhase::preparing;
    std::optional<int> m_progress;
    bool m_inFlight = false;
    bool m_released = false;
    ImMessagePtr m_sentMessage;
};

} // namespace orvat
