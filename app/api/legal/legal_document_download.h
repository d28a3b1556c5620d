#pragma once

#include "framework/async/clock.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// Limits of one downloader: the time to the first sign of the server, the
// silence allowed between two pieces of the body, and the largest body taken.
struct LegalDownloadLimits
{
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds receiveTimeout{3000};
    qint64 maxBytes = 1048576;
};

// Why a download failed.
class LegalDownloadError : public std::runtime_error
{
public:
    enum class Kind {
        TooLarge,  // the body grew past the limit (reading stopped there)
        Status,    // a status outside 200-299, redirects included
        TimedOut,  // the server stayed silent past a limit
        Network,   // no connection, or it broke
        Cancelled, // the downloader was closed
    };
    LegalDownloadError(Kind kind, int status = 0);
    Kind kind() const { return m_kind; }
    int status() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};

// Fetches published legal documents as raw bytes with its own network access:
// no interceptors, tokens, device headers or cookies, redirects never
// followed, time-outs on the given clock, and the size limit enforced while
// the body arrives (the transfer is aborted past it).
class LegalDocumentDownloader : public std::enable_shared_from_this<LegalDocumentDownloader>
{
public:
    static std::shared_ptr<LegalDocumentDownloader> create(LegalDownloadLimits limits,
                                                           std::shared_ptr<Clock> clock);
    ~LegalDocumentDownloader();

    // The body of a GET of `url`; fails with LegalDownloadError.
    QCoro::Task<QByteArray> fetch(const QString &url);

    // Aborts every transfer in flight and refuses new ones.
    void close();
    bool isClosed() const;

private:
    LegalDocumentDownloader(LegalDownloadLimits limits, std::shared_ptr<Clock> clock);
    struct Private;
    friend struct LegalDownloadRun;
    std::shared_ptr<Private> d;
};

// The text of a document body; a LegalFormatError for malformed UTF-8.
QString decodeLegalDocument(const QByteArray &bytes);

} // namespace orvat
