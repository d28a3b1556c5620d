#pragma once

#include "im_message_enums.h"
#include "im_send_options.h"

#include <QString>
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

// An attachment the user is about to send: image, file or voice (voice drafts
// carry their recording).
struct ImMediaDraft
{
    ImMessageKind kind = ImMessageKind::file;
    ImBinarySource source;
    std::optional<ImVoiceRecording> voice;
};

} // namespace orvat
