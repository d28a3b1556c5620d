#pragma once

#include "im_connection_enums.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace orvat {

// The error of every IM operation. `message` is the Chinese sentence a screen
// shows unchanged; `code` the SDK's result code where there is one.
class ImClientException : public std::exception
{
public:
    explicit ImClientException(QString message, std::optional<int> code = std::nullopt,
                               ImFailureKind kind = ImFailureKind::unknown);

    const QString &message() const { return m_message; }
    std::optional<int> code() const { return m_code; }
    ImFailureKind kind() const { return m_kind; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<int> m_code;
    ImFailureKind m_kind;
    QByteArray m_what;
};

// The service refused a send; it keeps the message, code and kind of the
// error it replaces.
class ImSendRejectedException : public ImClientException
{
public:
    using ImClientException::ImClientException;
    explicit ImSendRejectedException(const ImClientException &error)
        : ImClientException(error.message(), error.code(), error.kind())
    {}
};

// Where a group creation stopped and what that means for the group.
enum class ImGroupCreationFailureKind {
    notStarted, // no group was asked for
    rejected,   // the service refused it
    unknown,    // the group may exist; confirm through the REST service
};

class ImGroupCreationException : public ImClientException
{
public:
    ImGroupCreationException(QString message, std::optional<int> code,
                             ImGroupCreationFailureKind failureKind, QString stage)
        : ImClientException(std::move(message), code, ImFailureKind::unknown)
        , m_failureKind(failureKind)
        , m_stage(std::move(stage))
    {}

    ImGroupCreationFailureKind failureKind() const { return m_failureKind; }
    // "client_state", "request_validation", "sdk_create", "sdk_result_validation"
    // or "group_id_validation".
    const QString &stage() const { return m_stage; }

private:
    ImGroupCreationFailureKind m_failureKind;
    QString m_stage;
};

// What an SDK result code means for recovery: 6014, 6206 and 70001 a
// credential no longer accepted; 70003, 70009, 70013, 70014, 70016 and 70020
// an app not set up for the service; 70051 and 70107 an account that may not
// use it; anything else a passing fault.
ImFailureKind imFailureKindOfCode(int code);

// `text` followed by "（错误码：" code "）".
QString imSdkErrorMessage(const QString &text, int code);

// True for the codes with which the service refuses a send.
bool isImSendRejectionCode(int code);
// `error` as an ImSendRejectedException when its code is a refusal, else
// unchanged; ready to rethrow without losing the subtype.
std::exception_ptr classifyImSendError(const ImClientException &error);

} // namespace orvat
