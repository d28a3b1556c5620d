#pragma once

#include "im_client_exception.h"

#include <QString>
#include <exception>

namespace orvat {

// The IM service refused a message for its content; it carries the message,
// code and kind of the error it replaces.
class ImSendRejectedException : public ImClientException
{
public:
    using ImClientException::ImClientException;
};

// An ImSendRejectedException with the error's message and kind when `code`
// is one the service uses to refuse content; otherwise `error` unchanged.
std::exception_ptr classifyImSendError(std::exception_ptr error, int code);
bool isImContentRejectionCode(int code);

// `message` followed by "（错误码：", the code and "）".
QString imSdkErrorMessage(const QString &message, int code);

} // namespace orvat
