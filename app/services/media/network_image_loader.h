#pragma once

#include "image_request.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <functional>
#include <memory>

namespace orvat {

class NetworkImageFetcher;

// What a load ends with: the decoded image, or why there is none.
struct ImageLoadResult
{
    QImage image;
    QString error;

    bool ok() const { return !image.isNull(); }
};

class NetworkImageLoader;

struct NetworkImageLoaderOptions
{
    // Empty: "images" under the application's cache location.
    QString cacheDirectory;
    qint64 diskCacheBytes = 256LL * 1024 * 1024;
    qint64 memoryCacheBytes = 96LL * 1024 * 1024;
    qint64 maxDownloadBytes = 32LL * 1024 * 1024;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
};

// A caller's interest in one load. Dropping it (or calling release()) means
// the callback will not run; a download nobody waits for any more stops.
// Move-only.
class ImageLoadHandle
{
public:
    ImageLoadHandle() = default;
    ImageLoadHandle(ImageLoadHandle &&other) noexcept;
    ImageLoadHandle &operator=(ImageLoadHandle &&other) noexcept;
    ImageLoadHandle(const ImageLoadHandle &) = delete;
    ImageLoadHandle &operator=(const ImageLoadHandle &) = delete;
    ~ImageLoadHandle() { release(); }

    void release();
    bool isActive() const { return m_ticket != 0 && m_loader; }

private:
    friend class NetworkImageLoader;
    ImageLoadHandle(NetworkImageLoader *loader, ImageRequest request, quint64 ticket);

    QPointer<NetworkImageLoader> m_loader;
    ImageRequest m_request;
    quint64 m_ticket = 0;
};

// The app's one image loader: remote images through a disk cache, packaged
// assets from the resources, both decoded on the thread pool at the size the
// request asks and kept in a memory cache bounded in bytes. Loads of the same
// request share one decode; requests of the same URL share one download.
// Failures are never cached. Used on the UI thread only.
class NetworkImageLoader : public QObject
{
    Q_OBJECT
public:
    using Options = NetworkImageLoaderOptions;
    using Callback = std::function<void(const ImageLoadResult &)>;

    explicit NetworkImageLoader(Options options = {}, QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // The decoded image when it is in the memory cache, else a null image.
    QImage cached(const ImageRequest &request) const;

    // Loads `request`; `done` runs on a later turn of the event loop (never
    // inside this call) while the handle is kept. Sources other than http(s)
    // URLs and resource paths fail.
    [[nodiscard]] ImageLoadHandle load(const ImageRequest &request, Callback done);

    // Bytes the memory cache holds now, and its bound.
    qint64 memoryCacheBytes() const;
    qint64 memoryCacheLimit() const { return m_options.memoryCacheBytes; }
    // Requests loading now (for tests and diagnostics).
    int pendingCount() const { return int(m_pending.size()); }

private:
    friend class ImageLoadHandle;
    enum class Stage { Fetching, Decoding, Ready, Completing };
    struct Pending
    {
        Stage stage = Stage::Fetching;
        QMap<quint64, Callback> waiters;
    };
    struct Fetch
    {
        quint64 id = 0;
        QList<ImageRequest> requests;
    };

    void release(const ImageRequest &request, quint64 ticket);
    void startFetch(const ImageRequest &request);
    void fetched(const QString &source, const QByteArray &bytes, const QString &error);
    void startDecode(const ImageRequest &request, const QByteArray &bytes);
    void complete(const ImageRequest &request, const ImageLoadResult &result);

    Options m_options;
    std::unique_ptr<NetworkImageFetcher> m_fetcher;
    QCache<ImageRequest, QImage> m_memory; // cost in KiB
    QHash<ImageRequest, Pending> m_pending;
    QHash<QString, Fetch> m_fetches;
    quint64 m_nextTicket = 0;
};

} // namespace orvat
