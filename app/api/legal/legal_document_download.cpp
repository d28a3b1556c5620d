/*
 * Downloads a document through a private network manager, under a silence timer and a size cap,
 * and decodes it as strict UTF-8. Each fetch is a coroutine that registers a Transfer and waits
 * for its reply. Meanwhile the reply's signals, the timer and close() note in the Transfer why it
 * must stop and abort the reply; once the reply ends, the coroutine turns that reason into the
 * error. The coroutine shares ownership of Private, so the manager survives a downloader destroyed
 * in mid-transfer.
 */
#include "legal_document_download.h"

#include "app/models/legal/legal_errors.h"
#include "framework/net/reply_ending.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <qcoro/qcoronetworkreply.h>
#include <set>

namespace orvat {

namespace {

// Qt's default jar would keep cookies in memory and send them with later requests of the same
// manager; this one neither stores nor supplies them.
class RefusingCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

enum class Stop { None, TooLarge, TimedOut, Cancelled };

// One transfer: its body so far and why it was stopped, if it was.
struct Transfer
{
    QPointer<QNetworkReply> reply;
    QByteArray body;
    Stop stop = Stop::None;
    TimerHandle watchdog;

    // The first reason wins, so a time-out cannot replace TooLarge. Nothing is thrown here: the
    // coroutine reports the reason after the reply has ended.
    void halt(Stop why)
    {
        if (stop != Stop::None)
            return;
        stop = why;
        watchdog.cancel();
        // Aborting inside the reply's own signal would finish it under our
        // feet; the abort waits for the next turn.
        if (reply)
            QMetaObject::invokeMethod(
                reply, [r = reply] { abortIfRunning(r); }, Qt::QueuedConnection);
    }
};

} // namespace

// The message is the same for all failures; kind and status carry the difference. The status stays
// 0 unless the kind is Status.
LegalDownloadError::LegalDownloadError(Kind kind, int status)
    : std::runtime_error("legal document download failed")
    , m_kind(kind)
    , m_status(status)
{}

struct LegalDocumentDownloader::Private
{
    LegalDownloadLimits limits;
    std::shared_ptr<Clock> clock;
    QNetworkAccessManager manager;
    std::set<std::shared_ptr<Transfer>> transfers;
    bool closed = false;

    // Each call restarts the full limit, so it bounds silence and not the total time: under a 3000
    // ms limit, pieces arriving 2 seconds apart may go on until the size cap. The weak pointer
    // keeps the timer callback from holding alive the transfer that owns the timer.
    void arm(const std::shared_ptr<Transfer> &transfer, std::chrono::milliseconds limit)
    {
        transfer->watchdog.cancel();
        std::weak_ptr<Transfer> weak = transfer;
        transfer->watchdog = clock->singleShot(limit, [weak] {
            if (auto t = weak.lock())
                t->halt(Stop::TimedOut);
        });
    }
};

struct LegalDownloadRun
{
    static QCoro::Task<QByteArray> run(std::shared_ptr<LegalDocumentDownloader::Private> d,
                                       QString url);
};

LegalDocumentDownloader::LegalDocumentDownloader(LegalDownloadLimits limits,
                                                 std::shared_ptr<Clock> clock)
    : d(std::make_shared<Private>())
{
    d->limits = limits;
    d->clock = std::move(clock);
    d->manager.setCookieJar(new RefusingCookieJar(&d->manager));
    d->manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LegalDocumentDownloader::~LegalDocumentDownloader()
{
    close();
}

std::shared_ptr<LegalDocumentDownloader>
LegalDocumentDownloader::create(LegalDownloadLimits limits, std::shared_ptr<Clock> clock)
{
    return std::shared_ptr<LegalDocumentDownloader>(
        new LegalDocumentDownloader(limits, std::move(clock)));
}

// The coroutine takes the url by value, because a reference parameter could dangle once the
// caller's string is gone.
QCoro::Task<QByteArray> LegalDocumentDownloader::fetch(const QString &url)
{
    return LegalDownloadRun::run(d, url);
}

void LegalDocumentDownloader::close()
{
    d->closed = true;
    // Iterates over a copy, since an abort can finish the reply and resume its coroutine, which
    // erases the transfer from the set.
    const auto running = d->transfers;
    for (const auto &transfer : running) {
        // The reason must be set before the abort, as the coroutine may read it as soon as the
        // reply ends. Unlike halt, this replaces an earlier reason.
        transfer->stop = Stop::Cancelled;
        transfer->watchdog.cancel();
        abortIfRunning(transfer->reply);
    }
}

bool LegalDocumentDownloader::isClosed() const
{
    return d->closed;
}

QCoro::Task<QByteArray> LegalDownloadRun::run(std::shared_ptr<LegalDocumentDownloader::Private> d,
                                              QString url)
{
    using Kind = LegalDownloadError::Kind;
    if (d->closed)
        throw LegalDownloadError(Kind::Cancelled);

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = d->manager.get(request);
    auto transfer = std::make_shared<Transfer>();
    transfer->reply = reply;
    d->transfers.insert(transfer);
    // The connect limit runs until the first headers or data; from then on the handlers arm the
    // receive limit.
    d->arm(transfer, d->limits.connectTimeout);

    const qint64 maxBytes = d->limits.maxBytes;
    std::weak_ptr<Transfer> weak = transfer;
    auto *owner = d.get(); // outlives the transfer: this coroutine holds it
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, owner, maxBytes] {
        auto t = weak.lock();
        if (!t || t->stop != Stop::None)
            return;
        owner->arm(t, owner->limits.receiveTimeout);
        // A declared length over the cap stops the transfer before its body is read. Without the
        // header, the byte count in the next handler decides.
        const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            t->halt(Stop::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak, owner, maxBytes] {
        auto t = weak.lock();
        if (!t || t->stop != Stop::None)
            return;
        owner->arm(t, owner->limits.receiveTimeout);
        // Never more than one byte past the limit is kept.
        const qint64 room = maxBytes + 1 - t->body.size();
        // With a cap of 1048576 and that many bytes already held, room is 1, and that one extra
        // byte proves the body too large. A body of exactly the cap passes.
        t->body += t->reply->read(room);
        if (t->body.size() > maxBytes)
            t->halt(Stop::TooLarge);
    });

    if (!reply->isFinished())
        co_await reply;

    // Done before any throw below, so a failed transfer leaves neither a timer nor an entry in the
    // set.
    transfer->watchdog.cancel();
    d->transfers.erase(transfer);
    // Releases the reply on every exit below, throws included. Deletion is deferred because this
    // code may be running inside the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    // Looked at before the reply's error, because an aborted reply reports an error too and would
    // pass for a Network failure.
    switch (transfer->stop) {
    case Stop::TooLarge:
        throw LegalDownloadError(Kind::TooLarge);
    case Stop::TimedOut:
        throw LegalDownloadError(Kind::TimedOut);
    case Stop::Cancelled:
        throw LegalDownloadError(Kind::Cancelled);
    case Stop::None:
        break;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw LegalDownloadError(Kind::Network);
    const int code = status.toInt();
    // Checked before error(), as Qt also reports a 404 as a reply error and the code would be
    // lost. A redirect such as 302 ends here as well, because it is not followed.
    if (code < 200 || code >= 300)
        throw LegalDownloadError(Kind::Status, code);
    if (reply->error() != QNetworkReply::NoError)
        throw LegalDownloadError(Kind::Network);
    // Takes what the reply still buffers after the last readyRead; the extra byte again exposes a
    // body over the cap.
    transfer->body += reply->read(maxBytes + 1 - transfer->body.size());
    if (transfer->body.size() > maxBytes)
        throw LegalDownloadError(Kind::TooLarge);
    co_return transfer->body;
}

QString decodeLegalDocument(const QByteArray &bytes)
{
    // A leading byte-order mark stays in the text, so the text's UTF-8 bytes
    // are the body's bytes and its digest can be checked again later. The
    // body is the whole text: stateless, a sequence cut at its end is an error
    // too, not a character waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    // The variable has to be a QString, not auto: decode() returns a lazy object, and its
    // conversion to QString does the decoding that hasError() reports on.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw LegalFormatError(QStringLiteral("Invalid document encoding"));
    return text;
}

} // namespace orvat
