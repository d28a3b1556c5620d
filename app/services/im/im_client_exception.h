#pragma once

#include "app/models/im/im_connection_enums.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace orvat {

// The failure of an IM operation: the Chinese sentence users see (shown
// unchanged), the SDK's result code where there is one, and what the failure
// means for recovery.
class ImClientException : public std::runtime_error
{
public:
    explicit ImClientException(QString message, std::optional<int> code = std::nullopt,
                               ImFailureKind kind = ImFailureKind::unknown)
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
        , m_code(code)
        , m_kind(kind)
    {}

    const QString &message() const { return m_message; }
    std::optional<int> code() const { return m_code; }
    ImFailureKind kind() const { return m_kind; }

private:
    QString m_message;
    std::optional<int> m_code;
    ImFailureKind m_kind;
};

} // namespace orvat
