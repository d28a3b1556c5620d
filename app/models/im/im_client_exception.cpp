/*
 * Builds IM client errors and sorts SDK error codes by kind of failure and by whether a send was
 * refused.
 */
#include "im_client_exception.h"

namespace orvat {

// `m_what` is made from the member because the parameter has been moved from by then. This needs
// `m_message` declared before `m_what`, as members are initialised in declaration order.
ImClientException::ImClientException(QString message, std::optional<int> code, ImFailureKind kind)
    : m_message(std::move(message))
    , m_code(code)
    , m_kind(kind)
    , m_what(m_message.toUtf8())
{}

ImFailureKind imFailureKindOfCode(int code)
{
    switch (code) {
    case 6014:
    case 6206:
    case 70001:
        return ImFailureKind::credentialExpired;
    case 70003:
    case 70009:
    case 70013:
    case 70014:
    case 70016:
    case 70020:
        return ImFailureKind::configuration;
    case 70051:
    case 70107:
        return ImFailureKind::accountRejected;
    // Codes not listed above count as transient.
    default:
        return ImFailureKind::transient;
    }
}

QString imSdkErrorMessage(const QString &text, int code)
{
    return text + QStringLiteral("（错误码：") + QString::number(code) + QStringLiteral("）");
}

bool isImSendRejectionCode(int code)
{
    switch (code) {
    case 10007:
    case 10010:
    case 10017:
    case 20003:
    case 20006:
    case 20007:
    case 20009:
    case 20010:
    case 20011:
    case 20012:
    case 80001:
    case 80002:
        return true;
    default:
        return false;
    }
}

std::exception_ptr classifyImSendError(const ImClientException &error)
{
    // An error without a code, or with one not on the list, is passed on as a plain
    // `ImClientException`.
    if (error.code() && isImSendRejectionCode(*error.code()))
        return std::make_exception_ptr(ImSendRejectedException(error));
    return std::make_exception_ptr(error);
}

} // namespace orvat
