#include "bounded_attachment_reader.h"

#include "attachment_errors.h"
#include "framework/net/reply_ending.h"

#include <QNetworkReply>
#include <coroutine>
#include <memory>
#include <vector>

namespace orvat {

namespace {

// Resumes once the reply has news: data, (new) headers, or its end.
class ReplyNews
{
public:
    explicit ReplyNews(QNetworkReply *reply)
        : m_reply(reply)
    {}

    bool await_ready() const { return m_reply->bytesAvailable() > 0 || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle) const
    {
        auto links = std::make_shared<std::vector<QMetaObject::Connection>>();
        const auto wake = [handle, links] {
            // Locals: disconnecting releases this very functor.
            const auto resumed = handle;
            const auto pending = links;
            if (pending->empty())
                return;
            for (const auto &link : *pending)
                QObject::disconnect(link);
            pending->clear();
            resumed.resume();
        };
        links->push_back(QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, wake));
        links->push_back(QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, wake));
        links->push_back(QObject::connect(m_reply, &QNetworkReply::finished, m_reply, wake));
    }

    void await_resume() const {}

private:
    QNetworkReply *m_reply;
};

// Stops the transfer when the read ends early, so no more data is taken in.
class StopListening
{
public:
    explicit StopListening(QNetworkReply *reply)
        : m_reply(reply)
    {}
    ~StopListening() { abortIfRunning(m_reply); }
    StopListening(const StopListening &) = delete;
    StopListening &operator=(const StopListening &) = delete;

private:
    QNetworkReply *m_reply;
};

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Redirects are followed by the client; their headers are not the answer.
bool isRedirecting(const QNetworkReply *reply, int status)
{
    return status >= 300 && status < 400 && !reply->isFinished();
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

AttachmentDownloadException statusError(const QNetworkReply *reply, int status)
{
    return AttachmentDownloadException(
        reply->error(), status,
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

// Refuses an announced oversize body before any of it is taken in.
void checkAnnouncedLength(const QNetworkReply *reply, qint64 maxBytes)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes)
        throw AttachmentStateException(kAttachmentTooLargeText);
}

} // namespace

QCoro::Task<QByteArray> readBoundedAttachment(QNetworkReply *reply, std::function<bool()> isActive,
                                              qint64 maxBytes)
{
    const StopListening stopListening(reply);
    QByteArray body;
    int status = 0;
    bool headersChecked = false;
    qint64 errorBodySize = 0;
    for (;;) {
        co_await ReplyNews(reply);
        status = statusOf(reply);
        if (isRedirecting(reply, status)) {
            reply->skip(reply->bytesAvailable());
            continue;
        }
        if (!headersChecked && status != 0) {
            if (isSuccess(status))
                checkAnnouncedLength(reply, maxBytes);
            headersChecked = true;
        }
        if (status != 0 && !isSuccess(status)) {
            // An error page is let run out (within the bound) rather than cut
            // off: the client does not take an abort well while it reports one.
            errorBodySize += qMax<qint64>(0, reply->skip(reply->bytesAvailable()));
            if (reply->isFinished() || errorBodySize > maxBytes)
                throw statusError(reply, status);
            continue;
        }
        if (reply->bytesAvailable() > 0) {
            if (isActive && !isActive())
                throw AttachmentStateException(kAttachmentSaveCancelledText);
            // One byte over the bound is enough to know it is too large.
            const qint64 room = maxBytes - body.size() + 1;
            const QByteArray chunk = reply->read(qMin(reply->bytesAvailable(), room));
            if (body.size() + chunk.size() > maxBytes)
                throw AttachmentStateException(kAttachmentTooLargeText);
            body += chunk;
            continue;
        }
        if (reply->isFinished())
            break;
    }
    if (reply->error() != QNetworkReply::NoError)
        throw AttachmentDownloadException(reply->error(), status, reply->errorString());
    if (body.isEmpty())
        throw AttachmentStateException(kAttachmentEmptyText);
    co_return body;
}

} // namespace orvat
