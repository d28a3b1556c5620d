#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <functional>

namespace orvat {

// The bytes of one image download, or why there are none.
struct ImageFetchResult
{
    QByteArray bytes;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

struct ImageFetchOptions
{
    QString cacheDirectory;
    qint64 diskCacheBytes = 0;
    // Bodies longer than this fail.
    qint64 maxBodyBytes = 0;
    // A transfer with no progress for this long fails.
    std::chrono::milliseconds stallTimeout{30000};
    QSslConfiguration tls;
};

// Downloads image bytes over http(s) through a disk cache. The network
// manager and its cache live on a thread of their own, so neither the network
// nor the cache's file I/O ever runs on the UI thread; results come back on
// the thread that made the fetcher. No account header or cookie is sent.
class NetworkImageFetcher : public QObject
{
    Q_OBJECT
public:
    using Options = ImageFetchOptions;
    using Done = std::function<void(const ImageFetchResult &)>;

    explicit NetworkImageFetcher(Options options, QObject *parent = nullptr);
    // Aborts what is in flight and waits for the network thread to end.
    ~NetworkImageFetcher() override;

    // Starts a download; `done` runs later on this object's thread, unless
    // the fetch is cancelled first. Returns the id to cancel it with.
    quint64 fetch(const QUrl &url, Done done);
    void cancel(quint64 id);

private:
    class Worker;
    void finished(quint64 id, const ImageFetchResult &result);

    QThread m_thread;
    Worker *m_worker = nullptr;
    QHash<quint64, Done> m_done;
    quint64 m_nextId = 0;
};

} // namespace orvat
