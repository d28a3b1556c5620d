#pragma once

#include "app/models/im/im_message.h"
#include "app/models/im/im_message_enums.h"
#include "app/models/im/im_send_options.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

// A voice recording being sent; this client records none, so only received
// voice exists here.
struct ImVoiceRecording;

enum class ImMediaPhase { preparing, uploading, confirming, sent, failed, unknown };

// Why a media send failed.
enum class ImMediaFailureCause {
    error,    // anything but the service refusing it: after the upload began, it may still arrive
    rejected, // the service refused the content
};

// One progress report of a media send.
struct ImMediaSendUpdate
{
    std::optional<QString> messageId;
    std::optional<int> progress; // percent
    bool fromSdk = false;        // set by the bridge on the SDK's reports; drafts ignore it

    friend bool operator==(const ImMediaSendUpdate &, const ImMediaSendUpdate &) = default;
};

// The state of one outgoing image, file or voice message, as the chat page
// shows it under the message: preparing, uploading with its percent,
// confirming, sent, failed, or awaiting confirmation.
class ImMediaDraft
{
public:
    using ReleaseSource = std::function<void()>;

    ImMediaDraft(ImMessageKind kind, ImBinarySource source,
                 std::shared_ptr<const ImVoiceRecording> recording = nullptr,
                 ReleaseSource releaseSource = {});

    ImMessageKind kind() const { return m_kind; }
    const ImBinarySource &source() const { return m_source; }
    const std::shared_ptr<const ImVoiceRecording> &recording() const { return m_recording; }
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

    ImMessageKind m_kind;
    ImBinarySource m_source;
    std::shared_ptr<const ImVoiceRecording> m_recording;
    ReleaseSource m_releaseSource;
    QSet<QString> m_messageIds;
    ImMediaPhase m_phase = ImMediaPhase::preparing;
    std::optional<int> m_progress;
    bool m_inFlight = false;
    bool m_released = false;
    ImMessagePtr m_sentMessage;
};

} // namespace orvat
