#pragma once

#include <QNetworkReply>
#include <QString>
#include <stdexcept>

namespace orvat {

// User-facing texts of attachment failures.
inline constexpr char kAttachmentSaveCancelledText[] = "保存已取消";
inline constexpr char kAttachmentEmptyText[] = "附件为空";
inline constexpr char kAttachmentTooLargeText[] = "图片超过保存大小限制";
inline constexpr char kAttachmentInvalidUrlText[] = "附件地址无效";
inline constexpr char kUnsupportedImageFormatText[] = "不支持的图片格式";

// An attachment failure whose message() is the text shown to the user.
class AttachmentException : public std::runtime_error
{
public:
    explicit AttachmentException(const char *utf8Message);

    QString message() const { return QString::fromUtf8(what()); }
};

// The attachment cannot be taken in its current state: the caller stopped
// being active, nothing was received, or it is over the size bound.
class AttachmentStateException : public AttachmentException
{
public:
    using AttachmentException::AttachmentException;
};

// The input is malformed: a bad address, or image bytes of an unknown type.
class AttachmentFormatException : public AttachmentException
{
public:
    using AttachmentException::AttachmentException;
};

// The transfer itself failed: the network, TLS, or an HTTP status outside 2xx.
class AttachmentDownloadException : public std::runtime_error
{
public:
    AttachmentDownloadException(QNetworkReply::NetworkError error, int httpStatus, QString detail);

    QNetworkReply::NetworkError networkError() const { return m_error; }
    // 0 when no HTTP answer arrived.
    int httpStatus() const { return m_httpStatus; }
    const QString &detail() const { return m_detail; }

private:
    QNetworkReply::NetworkError m_error;
    int m_httpStatus;
    QString m_detail;
};

} // namespace orvat
