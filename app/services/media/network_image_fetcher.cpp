/*
 * Downloads images on a dedicated network thread and reports back on the owner's thread. fetch()
 * stores the callback under a new id and queues start() to the worker; when the reply ends, done()
 * queues the result back to finished(), which takes the callback out and runs it. The two sides
 * share no containers: m_done belongs to the owner's thread, the reply tables to the network
 * thread, and only queued calls cross between them.
 */
#include "network_image_fetcher.h"

#include "framework/files/private_file.h"
#include "framework/net/reply_ending.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSet>

namespace orvat {

namespace {
constexpr int kMaxRedirects = 5;
} // namespace

// Lives on the network thread; everything it touches is made there.
class NetworkImageFetcher::Worker : public QObject
{
public:
    Worker(NetworkImageFetcher *owner, Options options)
        : m_owner(owner)
        , m_options(std::move(options))
    {}

    void start(quint64 id, const QUrl &url)
    {
        // Created on the first download because the constructor runs on the owner's thread, while
        // the manager must belong to the network thread.
        if (!m_manager)
            setUp();
        QNetworkRequest request(url);
        request.setSslConfiguration(m_options.tls);
        // Redirects are followed, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::PreferCache);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(int(m_options.stallTimeout.count()));

        QNetworkReply *reply = m_manager->get(request);
        m_replies.insert(id, reply);
        const qint64 limit = m_options.maxBodyBytes;
        connect(reply, &QNetworkReply::downloadProgress, reply,
                [this, id, reply, limit](qint64 received, qint64 total) {
                    // `total` is the announced length, or -1 when unknown, when only the received
                    // count can trip the limit. With a limit of 10 and an announced 12, the first
                    // progress report ends the download. A limit of 0 turns the check off.
                    if (limit > 0 && (received > limit || total > limit)) {
                        // Marked before the abort, because aborting a reply emits finished() at
                        // once and done() looks for the mark.
                        m_tooLarge.insert(id);
                        abortIfRunning(reply);
                    }
                });
        connect(reply, &QNetworkReply::finished, reply, [this, id, reply] { done(id, reply); });
    }

    void cancel(quint64 id) { abortIfRunning(m_replies.value(id)); }

    // Drops what is in flight and the manager, here on the network thread,
    // before the thread ends.
    void shutDown()
    {
        for (QNetworkReply *reply : std::as_const(m_replies)) {
            // Without this the abort would run done(), which removes entries from m_replies while
            // this loop walks it.
            reply->disconnect();
            abortIfRunning(reply);
            delete reply;
        }
        m_replies.clear();
        delete m_manager;
        m_manager = nullptr;
    }

private:
    void setUp()
    {
        m_manager = new QNetworkAccessManager(this);
        // Pictures of chats and profiles the user looked at: only the user's.
        if (!m_options.cacheDirectory.isEmpty() && makePrivateFolder(m_options.cacheDirectory)) {
            auto *cache = new QNetworkDiskCache(m_manager);
            cache->setCacheDirectory(m_options.cacheDirectory);
            // At 0 the cache keeps Qt's default maximum size.
            if (m_options.diskCacheBytes > 0)
                cache->setMaximumCacheSize(m_options.diskCacheBytes);
            m_manager->setCache(cache);
        }
    }

    void done(quint64 id, QNetworkReply *reply)
    {
        m_replies.remove(id);
        ImageFetchResult result;
        // Tested before the reply's error: an aborted reply also reports one, and its "cancelled"
        // text would hide the real reason.
        if (m_tooLarge.remove(id)) {
            result.error = QStringLiteral("image body over %1 bytes").arg(m_options.maxBodyBytes);
        } else if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else {
            result.bytes = reply->readAll();
            if (result.bytes.isEmpty())
                result.error = QStringLiteral("empty image body");
        }
        // Not a plain delete, since this runs inside a signal of the reply itself.
        reply->deleteLater();
        // The owner joins this thread before it goes, so it is still there;
        // a call still queued when it goes is dropped with it.
        NetworkImageFetcher *owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, id, result] { owner->finished(id, result); }, Qt::QueuedConnection);
    }

    NetworkImageFetcher *m_owner;
    Options m_options;
    QNetworkAccessManager *m_manager = nullptr;
    QHash<quint64, QNetworkReply *> m_replies;
    QSet<quint64> m_tooLarge;
};

NetworkImageFetcher::NetworkImageFetcher(Options options, QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("orvat-image-network"));
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    m_worker = new Worker(this, std::move(options));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

NetworkImageFetcher::~NetworkImageFetcher()
{
    // Dropping the callbacks first ensures none runs during the teardown.
    m_done.clear();
    Worker *worker = m_worker;
    // Blocks until the worker has cleaned up on its own thread. Starts queued earlier are handled
    // before this call, so their replies are dropped too. Only then may the loop quit, and wait()
    // is needed because destroying a running QThread is fatal.
    QMetaObject::invokeMethod(
        worker, [worker] { worker->shutDown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

quint64 NetworkImageFetcher::fetch(const QUrl &url, Done done)
{
    const quint64 id = ++m_nextId;
    m_done.insert(id, std::move(done));
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, id, url] { worker->start(id, url); }, Qt::QueuedConnection);
    return id;
}

void NetworkImageFetcher::cancel(quint64 id)
{
    // Removing the callback is what silences the fetch, even if its result is already queued. The
    // abort that follows only stops the transfer; it cannot overtake the matching start, as both
    // are queued in order from this thread.
    if (!m_done.remove(id))
        return;
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, id] { worker->cancel(id); }, Qt::QueuedConnection);
}

void NetworkImageFetcher::finished(quint64 id, const ImageFetchResult &result)
{
    // Taken out before it is called, so the callback may itself call fetch() or cancel(). A
    // cancelled id yields an empty function and the result is dropped.
    const Done done = m_done.take(id);
    if (done)
        done(result);
}

} // namespace orvat
