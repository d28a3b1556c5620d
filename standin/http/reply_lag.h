#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace orvat::standin {

// A lag put on every answer, drawn per answer between `least` and `most`
// (which also reorders answers): the slow, uneven network and loaded machine
// the soak of the end-to-end roads runs the client against.
struct ReplyLag
{
    std::chrono::milliseconds least{0};
    std::chrono::milliseconds most{0};

    bool isNone() const { return most.count() == 0; }
    std::chrono::milliseconds draw() const;

    // "40" or "0-40" (milliseconds); nothing for anything else.
    static std::optional<ReplyLag> parse(const QString &text);
};

} // namespace orvat::standin
