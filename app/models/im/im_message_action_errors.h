#pragma once

#include "im_client_exception.h"

#include <QString>
#include <exception>

namespace orvat {

// A recall went out but its outcome is not confirmed yet; the caller confirms
// it later from the message's state.
class ImRecallOutcomeUnknownException : public ImClientException
{
public:
    using ImClientException::ImClientException;
};

// The voice file arrived but cannot be played.
class ImVoiceUnavailableException : public std::exception
{
public:
    static QString text() { return QStringLiteral("该语音文件已损坏，请发送方重新录制"); }
    QString message() const { return text(); }
    const char *what() const noexcept override { return "voice file unavailable"; }
};

} // namespace orvat
