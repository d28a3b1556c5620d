#pragma once

#include "framework/async/cancellation_token.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class Clock;

struct AttachmentDownloadOptions
{
    // Asked before the request and every 100 ms while it runs; any answer but
    // true stops the download with "保存已取消".
    std::function<bool()> isActive;
    // The most the body may hold. With a bound the whole download also has a
    // 2-minute deadline; without one, kDefaultAttachmentMaxBytes applies.
    std::optional<qint64> maxBytes;
    // Cancelling stops the download with CancelledException.
    CancellationToken cancellation;
};

// Downloads chat attachments over https with a client of its own, so none of
// the account's headers or cookies go along. Time-outs: 30 s to connect and
// send the request, 2 minutes without receiving anything.
class AttachmentDownloader
{
public:
    // `clock` must outlive every download. `tls` is the TLS setup of the
    // requests (the system's trust store by default).
    explicit AttachmentDownloader(
        Clock &clock, QSslConfiguration tls = QSslConfiguration::defaultConfiguration());

    // The body of `url`. Throws AttachmentFormatException ("附件地址无效") for
    // anything but an https URL with a host, before any request;
    // AttachmentStateException (see readBoundedAttachment, and "保存已取消");
    // CancelledException (reason Cancelled when cancelled, TimedOut on a
    // time-out or the deadline); AttachmentDownloadException for HTTP and
    // transfer failures.
    QCoro::Task<QByteArray> downloadChatAttachment(const QString &url,
                                                   AttachmentDownloadOptions options = {}) const;

private:
    Clock *m_clock;
    QSslConfiguration m_tls;
};

} // namespace orvat
