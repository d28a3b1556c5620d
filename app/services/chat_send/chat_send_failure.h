#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace orvat {

// Why a send ended in a throw, read once so every sender draws the same
// lines between a refusal, a failure worth retrying later and the rest.
struct ChatSendFailure
{
    enum class Kind {
        // The IM service refused the content: nothing was delivered.
        rejected,
        // Any other failure the IM client reported.
        im,
        // A REST failure, from an authorisation check.
        api,
        // A time limit ran out, ours or a step's.
        timeout,
        other,
    };

    Kind kind = Kind::other;
    // The IM service's error code, when it gave one.
    std::optional<int> code;
    // A failure of the connection rather than of the message: the text may
    // stay in the composer and go out once the chat is online.
    bool transient = false;
    // The failure's own user-facing text (IM and REST failures only).
    QString message;

    bool hasOwnText() const { return kind == Kind::rejected || kind == Kind::im; }
};

ChatSendFailure classifyChatSendFailure(const std::exception_ptr &failure);

} // namespace orvat
