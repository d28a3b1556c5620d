/*
 * Downloads one attachment into memory under a size bound, several time limits and two ways for
 * the caller to stop it. The address and the caller's state are checked first, then a Transfer
 * starts the request and readBoundedAttachment collects the body. Timers, the activity check and
 * cancellation all end in Transfer::halt, which notes a reason and aborts the reply. The reader
 * sees that abort as a plain transfer failure, and download() uses the noted reason to turn it
 * into the exception the caller expects.
 */
#include "attachment_downloader.h"

#include "app/config/service_origins.h"
#include "attachment_errors.h"
#include "attachment_limits.h"
#include "bounded_attachment_reader.h"
#include "framework/async/clock.h"
#include "framework/net/reply_ending.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace orvat {

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 30s;
constexpr auto kReceiveTimeout = 2min;
constexpr auto kBoundedDeadline = 2min;
constexpr auto kActiveCheckInterval = 100ms;
constexpr int kMaxRedirects = 5;
// Keeps the client from buffering far ahead of the bounded read.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// One download's client, timers and the reason it was stopped, if it was.
class Transfer : public std::enable_shared_from_this<Transfer>
{
public:
    // None means that nothing here stopped the transfer, so a failure came from the network or the
    // server.
    enum class Stop { None, Inactive, Cancelled, TimedOut };

    explicit Transfer(Clock *clock)
        : m_clock(clock)
        , m_manager(new QNetworkAccessManager)
    {}

    ~Transfer()
    {
        m_connectTimer.cancel();
        m_receiveTimer.cancel();
        m_deadline.cancel();
        m_activeCheck.cancel();
        // Still 0 when followCancellation() was not called.
        if (m_cancelCallback != 0)
            m_cancellation.removeCallback(m_cancelCallback);
        abortIfRunning(m_reply);
        // Later: this may run inside one of the reply's own signals.
        m_manager->deleteLater();
    }

    Stop stopReason() const { return m_stop; }

    // Needs a Transfer already owned by a shared_ptr, since weak_from_this() yields an empty
    // pointer otherwise and the callbacks would do nothing.
    QNetworkReply *start(const QUrl &url, const QSslConfiguration &tls)
    {
        QNetworkRequest request(url);
        request.setSslConfiguration(tls);
        // Redirects from https to plain http are refused.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);
        // Zero turns off the client's own transfer time-out, leaving the timers of this class in
        // charge.
        request.setTransferTimeout(0);
        m_reply = m_manager->get(request);
        m_reply->setReadBufferSize(kReadBufferBytes);

        // The callbacks hold weak pointers because the timer handles are members: a strong one
        // could keep the Transfer alive through its own timers.
        const std::weak_ptr<Transfer> weak = weak_from_this();
        m_connectTimer = m_clock->singleShot(kConnectTimeout, [weak] {
            if (const auto self = weak.lock())
                self->halt(Stop::TimedOut);
        });
        const auto heard = [weak] {
            if (const auto self = weak.lock())
                self->heardFromServer();
        };
        QObject::connect(m_reply, &QNetworkReply::requestSent, m_reply, heard);
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, heard);
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, heard);
        return m_reply;
    }

    void watchActivity(std::function<bool()> isActive)
    {
        const std::weak_ptr<Transfer> weak = weak_from_this();
        m_activeCheck = m_clock->repeating(kActiveCheckInterval, [weak, isActive] {
            const auto self = weak.lock();
            if (self && !isActive())
                self->halt(Stop::Inactive);
        });
    }

    void setDeadline()
    {
        const std::weak_ptr<Transfer> weak = weak_from_this();
        m_deadline = m_clock->singleShot(kBoundedDeadline, [weak] {
            if (const auto self = weak.lock())
                self->halt(Stop::TimedOut);
        });
    }

    void followCancellation(const CancellationToken &token)
    {
        m_cancellation = token;
        const std::weak_ptr<Transfer> weak = weak_from_this();
        m_cancelCallback = token.onCancel([weak](CancellationReason reason) {
            if (const auto self = weak.lock())
                self->halt(reason == CancellationReason::TimedOut ? Stop::TimedOut
                                                                  : Stop::Cancelled);
        });
    }

private:
    // The first reason wins, so a later timer cannot relabel a cancellation. It must be stored
    // before the abort, which can finish the reply and resume the reader at once, and download()
    // then reads the reason.
    void halt(Stop reason)
    {
        if (m_stop == Stop::None)
            m_stop = reason;
        abortIfRunning(m_reply);
    }

    // The connect time-out ends once the request is out; from then on the
    // receive time-out counts the time since anything last arrived.
    void heardFromServer()
    {
        m_connectTimer.cancel();
        m_lastHeard = m_clock->monotonic();
        // One running timer is enough: later arrivals just move m_lastHeard, which saves setting a
        // new timer for each piece of data.
        if (!m_receiveTimer.isActive())
            armReceiveTimer(kReceiveTimeout);
    }

    void armReceiveTimer(std::chrono::milliseconds delay)
    {
        const std::weak_ptr<Transfer> weak = weak_from_this();
        m_receiveTimer = m_clock->singleShot(delay, [weak] {
            if (const auto self = weak.lock())
                self->checkReceiving();
        });
    }

    // Runs when the timer fires and waits again if something arrived meanwhile. Armed at 0 s with
    // data last seen at 90 s, it fires at 120 s, finds 30 s of quiet and re-arms for 90 s, so the
    // time-out falls at 210 s, two minutes after the last data.
    void checkReceiving()
    {
        const auto quiet = m_clock->monotonic() - m_lastHeard;
        if (quiet >= kReceiveTimeout)
            halt(Stop::TimedOut);
        else
            armReceiveTimer(std::chrono::ceil<std::chrono::milliseconds>(kReceiveTimeout - quiet));
    }

    Clock *m_clock;
    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    Stop m_stop = Stop::None;
    // Monotonic time of the last sign from the server, unaffected by changes to the wall clock.
    std::chrono::nanoseconds m_lastHeard{0};
    TimerHandle m_connectTimer;
    TimerHandle m_receiveTimer;
    TimerHandle m_deadline;
    TimerHandle m_activeCheck;
    CancellationToken m_cancellation;
    int m_cancelCallback = 0;
};

// https anywhere; plain http only from this machine (the stand-in of local builds).
bool isDownloadableAddress(const QUrl &url)
{
    // A relative address such as "files/a.png" has no host and is turned away here.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && ServiceOrigins::isLoopbackHost(url.host());
}

bool isActiveNow(const std::function<bool()> &isActive)
{
    // A missing callback counts as active.
    return !isActive || isActive();
}

// The parameters are taken by value because the coroutine goes on using them after its caller's
// arguments may be gone.
QCoro::Task<QByteArray> download(Clock *clock, QSslConfiguration tls, QString urlText,
                                 AttachmentDownloadOptions options)
{
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!isDownloadableAddress(url))
        throw AttachmentFormatException(kAttachmentInvalidUrlText);
    if (!isActiveNow(options.isActive))
        throw AttachmentStateException(kAttachmentSaveCancelledText);
    options.cancellation.throwIfCancelled();

    // Lives in the coroutine frame until the read is over; its destructor then cancels the timers
    // and removes the cancellation callback.
    const auto transfer = std::make_shared<Transfer>(clock);
    QNetworkReply *reply = transfer->start(url, tls);
    if (options.maxBytes)
        transfer->setDeadline();
    if (options.isActive)
        transfer->watchActivity(options.isActive);
    // Like the limits above, this comes after start(), because halt() aborts the reply that
    // start() sets.
    transfer->followCancellation(options.cancellation);

    const qint64 maxBytes = options.maxBytes.value_or(kDefaultAttachmentMaxBytes);
    try {
        co_return co_await readBoundedAttachment(reply, options.isActive, maxBytes);
    } catch (const AttachmentDownloadException &) {
        // Just transfer failures are translated. The reader's own AttachmentStateException, for an
        // empty or oversize body, passes through unchanged.
        switch (transfer->stopReason()) {
        case Transfer::Stop::None:
            throw;
        case Transfer::Stop::Inactive:
            throw AttachmentStateException(kAttachmentSaveCancelledText);
        case Transfer::Stop::Cancelled:
            throw CancelledException(CancellationReason::Cancelled);
        case Transfer::Stop::TimedOut:
            throw CancelledException(CancellationReason::TimedOut);
        }
        throw;
    }
}

} // namespace

AttachmentDownloader::AttachmentDownloader(Clock &clock, QSslConfiguration tls)
    : m_clock(&clock)
    , m_tls(std::move(tls))
{}

QCoro::Task<QByteArray>
AttachmentDownloader::downloadChatAttachment(const QString &url,
                                             AttachmentDownloadOptions options) const
{
    // The coroutine gets copies of the TLS setup, address and options, so it does not refer back
    // to this object while it runs.
    return download(m_clock, m_tls, url, std::move(options));
}

} // namespace orvat
