/*
 * Turns image requests into decoded images handed to callbacks. load() files each caller as a
 * ticketed waiter under its request in m_pending, and the first caller for a request picks the
 * route: memory hit, local decode, refusal or download. Downloads are shared per source through
 * m_fetches; fetched() passes the bytes to startDecode(), which decodes on the thread pool and
 * returns to complete() through a watcher. No lock guards these maps, so loads, releases and
 * completions have to run on the loader's own thread.
 */
#include "network_image_loader.h"

#include "image_decoder.h"
#include "network_image_fetcher.h"

#include <QDir>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace orvat {

namespace {

int costOf(const QImage &image)
{
    // The division rounds down, so one is added to keep a tiny image from costing nothing: 100
    // bytes cost 1, and 1,048,576 bytes cost 1025.
    return int(image.sizeInBytes() / 1024) + 1;
}

int kibibytes(qint64 bytes)
{
    // A negative bound becomes 0 and a huge one stops at the largest int instead of wrapping; 96
    // MiB gives 98304.
    return int(std::clamp<qint64>(bytes / 1024, 0, std::numeric_limits<int>::max()));
}

QString defaultCacheDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("images"));
}

bool isRemoteSource(const QUrl &url)
{
    const QString scheme = url.scheme();
    // QUrl lowercases the scheme as it parses, so "HTTPS" passes too. The host test refuses forms
    // such as "http:/a.png".
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

ImageLoadHandle::ImageLoadHandle(NetworkImageLoader *loader, ImageRequest request, quint64 ticket)
    : m_loader(loader)
    , m_request(std::move(request))
    , m_ticket(ticket)
{}

ImageLoadHandle::ImageLoadHandle(ImageLoadHandle &&other) noexcept
    : m_loader(std::move(other.m_loader))
    , m_request(std::move(other.m_request))
    , m_ticket(std::exchange(other.m_ticket, 0))
{}

ImageLoadHandle &ImageLoadHandle::operator=(ImageLoadHandle &&other) noexcept
{
    if (this != &other) {
        // The old load is released before its ticket is overwritten; otherwise its waiter would
        // stay registered with nobody able to withdraw it.
        release();
        m_loader = std::move(other.m_loader);
        m_request = std::move(other.m_request);
        m_ticket = std::exchange(other.m_ticket, 0);
    }
    return *this;
}

void ImageLoadHandle::release()
{
    // Ticket 0 means no interest. It is cleared before the loader is called, so a second release,
    // or one on a moved-from handle, does nothing.
    const quint64 ticket = std::exchange(m_ticket, 0);
    if (ticket != 0 && m_loader)
        m_loader->release(m_request, ticket);
    m_loader.clear();
}

NetworkImageLoader::NetworkImageLoader(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (m_options.cacheDirectory.isEmpty())
        m_options.cacheDirectory = defaultCacheDirectory();
    // The bound is in KiB because costOf() charges in KiB.
    m_memory.setMaxCost(kibibytes(m_options.memoryCacheBytes));
    m_fetcher = std::make_unique<NetworkImageFetcher>(NetworkImageFetcher::Options{
        m_options.cacheDirectory,
        m_options.diskCacheBytes,
        m_options.maxDownloadBytes,
        std::chrono::seconds(30),
        m_options.tls,
    });
}

NetworkImageLoader::~NetworkImageLoader()
{
    // Waiters are not called back from a loader that is going.
    m_pending.clear();
    // With m_pending already empty, a result arriving while the fetcher is torn down finds no
    // request to serve in fetched().
    m_fetcher.reset();
}

QImage NetworkImageLoader::cached(const ImageRequest &request) const
{
    if (const QImage *image = m_memory.object(request))
        return *image;
    return {};
}

qint64 NetworkImageLoader::memoryCacheBytes() const
{
    // Adds up the images' real sizes, not the rounded costs the cache is bounded by.
    qint64 total = 0;
    for (const ImageRequest &key : m_memory.keys())
        total += m_memory.object(key)->sizeInBytes();
    return total;
}

ImageLoadHandle NetworkImageLoader::load(const ImageRequest &request, Callback done)
{
    // Counting starts at 1, which leaves 0 free for inactive handles. Tickets also order the
    // waiters, so callbacks run in the order of the load() calls.
    const quint64 ticket = ++m_nextTicket;
    ImageLoadHandle handle(this, request, ticket);
    // Joining works at any stage. A load made from inside a callback for the same request is
    // picked up by the loop in complete().
    if (auto it = m_pending.find(request); it != m_pending.end()) {
        it->waiters.insert(ticket, std::move(done));
        return handle;
    }
    Pending &pending = m_pending[request];
    pending.waiters.insert(ticket, std::move(done));

    if (const QImage *image = m_memory.object(request)) {
        pending.stage = Stage::Ready;
        // The copy shares the pixels and keeps them alive if the cache evicts the entry before the
        // queued call runs.
        const QImage copy = *image;
        QMetaObject::invokeMethod(
            this,
            [this, request, copy] {
                complete(request, {copy, {}});
            },
            Qt::QueuedConnection);
    } else if (request.isResource()) {
        startDecode(request, {});
    } else if (!isRemoteSource(QUrl(request.source, QUrl::StrictMode))) {
        pending.stage = Stage::Ready;
        QMetaObject::invokeMethod(
            this,
            [this, request] {
                complete(request, {{}, QStringLiteral("not an http(s) image address")});
            },
            Qt::QueuedConnection);
    } else {
        startFetch(request);
    }
    return handle;
}

void NetworkImageLoader::startFetch(const ImageRequest &request)
{
    m_pending[request].stage = Stage::Fetching;
    // Requests that differ in size but share an address wait on one download, and each is decoded
    // separately afterwards.
    if (auto it = m_fetches.find(request.source); it != m_fetches.end()) {
        it->requests.append(request);
        return;
    }
    const QString source = request.source;
    const QPointer<NetworkImageLoader> self(this);
    Fetch fetch;
    fetch.requests.append(request);
    // The entry goes into m_fetches after fetch() returns, so this callback must come later than
    // the call itself to find it.
    fetch.id = m_fetcher->fetch(QUrl(source), [self, source](const ImageFetchResult &result) {
        if (self)
            self->fetched(source, result.bytes, result.error);
    });
    m_fetches.insert(source, std::move(fetch));
}

void NetworkImageLoader::fetched(const QString &source, const QByteArray &bytes,
                                 const QString &error)
{
    // The entry leaves the map before any callback runs, so a callback that loads the same source
    // again starts a fresh download.
    const Fetch fetch = m_fetches.take(source);
    for (const ImageRequest &request : fetch.requests) {
        // A callback run for an earlier request in this loop may have released this one.
        if (!m_pending.contains(request))
            continue;
        if (error.isEmpty())
            startDecode(request, bytes);
        else
            complete(request, {{}, error});
    }
}

void NetworkImageLoader::startDecode(const ImageRequest &request, const QByteArray &bytes)
{
    m_pending[request].stage = Stage::Decoding;
    QFuture<DecodedImage> future =
        request.isResource()
            ? QtConcurrent::run(decodeImageFile, request.source, request.bound, request.fit)
            : QtConcurrent::run(decodeImageBytes, bytes, request.bound, request.fit);
    auto *watcher = new QFutureWatcher<DecodedImage>(this);
    // Connected before setFuture() so that a decode that finishes at once is still noticed.
    connect(watcher, &QFutureWatcher<DecodedImage>::finished, this, [this, watcher, request] {
        const DecodedImage decoded = watcher->result();
        watcher->deleteLater();
        // The cache owns the new QImage and may drop it at once if it exceeds the bound; the
        // waiters get decoded.image regardless. Failed decodes are not stored.
        if (decoded.ok())
            m_memory.insert(request, new QImage(decoded.image), costOf(decoded.image));
        complete(request, {decoded.image, decoded.error});
    });
    watcher->setFuture(future);
}

void NetworkImageLoader::complete(const ImageRequest &request, const ImageLoadResult &result)
{
    if (!m_pending.contains(request))
        return;
    m_pending[request].stage = Stage::Completing;
    // One waiter at a time, looked up again after each call: a callback may
    // release other handles of this request, or load other requests.
    const QPointer<NetworkImageLoader> self(this);
    // A callback may delete the loader, after which no member can be touched.
    while (self) {
        const auto it = m_pending.find(request);
        if (it == m_pending.end())
            return;
        if (it->waiters.isEmpty()) {
            m_pending.erase(it);
            return;
        }
        // The waiter is taken out before its call, so releasing its own handle inside the callback
        // finds nothing to remove.
        const Callback callback = it->waiters.take(it->waiters.firstKey());
        if (callback)
            callback(result);
    }
}

void NetworkImageLoader::release(const ImageRequest &request, quint64 ticket)
{
    const auto it = m_pending.find(request);
    // Goes on just when this ticket was still waiting and was the last one.
    if (it == m_pending.end() || !it->waiters.remove(ticket) || !it->waiters.isEmpty())
        return;
    switch (it->stage) {
    case Stage::Decoding:
        // Nobody waits, but the decode is paid for: its image still goes to the cache.
        return;
    case Stage::Ready:
        // Nothing is running to cancel; the queued complete() will find no entry and return.
        m_pending.erase(it);
        return;
    case Stage::Completing:
        return;
    case Stage::Fetching:
        m_pending.erase(it);
        if (auto fetch = m_fetches.find(request.source); fetch != m_fetches.end()) {
            fetch->requests.removeAll(request);
            // With two sizes of one address loading, releasing the first leaves the download
            // running for the second.
            if (fetch->requests.isEmpty()) {
                m_fetcher->cancel(fetch->id);
                m_fetches.erase(fetch);
            }
        }
        return;
    }
}

} // namespace orvat
