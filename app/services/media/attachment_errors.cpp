/*
 * Builds the attachment exceptions, including the diagnostic text of a failed transfer, such as
 * "attachment download failed: Not Found (HTTP 404)".
 */
#include "attachment_errors.h"

namespace orvat {

AttachmentException::AttachmentException(const char *utf8Message)
    : std::runtime_error(utf8Message)
{}

// The base class is initialised before the members, so detail is formatted before it is moved
// away.
AttachmentDownloadException::AttachmentDownloadException(QNetworkReply::NetworkError error,
                                                         int httpStatus, QString detail)
    : std::runtime_error(QStringLiteral("attachment download failed: %1 (HTTP %2)")
                             .arg(detail)
                             .arg(httpStatus)
                             .toStdString())
    , m_error(error)
    , m_httpStatus(httpStatus)
    , m_detail(std::move(detail))
{}

} // namespace orvat
