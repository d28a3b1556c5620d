/*
 * Keeps the images of a post being composed and uploads them in the background. Picked and
 * restored images enter through append(), drainUploadQueue() moves queued ones to uploading while
 * slots are free, and an upload that ends passes through settleUpload() and then finishUpload(),
 * which frees its slot and drains again. The coroutines are static and hold the queue by QPointer,
 * so they can outlive it without touching it. After a wait images are looked up by id, since
 * positions may have moved, and the session is checked again. The state has no mutex; reading
 * files is the part that runs on a worker thread.
 */
#include "composer_image_queue.h"

#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/image_picker.h"
#include "framework/async/spawn.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {

ImagePickRequest postImageRequest()
{
    // 1920 wide, any height: long screenshots stay readable.
    return {QSize(1920, std::numeric_limits<int>::max()), 88};
}

// The files as chosen, unread: the queue reads each, so one that is no
// picture is counted and skipped while the others are added.
QCoro::Task<QList<PostPickedFile>> chooseFiles(FileSelector selector, int limit)
{
    // The selector is taken by value, so the coroutine frame owns it across this wait whatever
    // happens to the function that started it.
    const QStringList paths = co_await chooseImageFiles(selector, limit);
    QList<PostPickedFile> files;
    for (const QString &path : paths)
        files.append({path, QString(), std::nullopt, std::nullopt});
    co_return files;
}

// A file the picker left on disk, read and prepared as the picker would;
// nothing when it cannot be read as an image.
std::optional<PickedImage> readAndPrepare(QString path, QString name)
{
    // Called on a worker thread by runPick(), so it works on its own copies and touches no queue
    // state. Failures come back as nothing instead of an exception, which lets the caller count
    // the file and go on.
    QFile file(path);
    // The size is checked before reading, so an oversized file is not loaded into memory first.
    if (!file.open(QIODevice::ReadOnly) || file.size() > FileSelectorImagePicker::maxFileBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    try {
        return FileSelectorImagePicker::prepare(bytes, name, postImageRequest());
    } catch (...) {
        return std::nullopt;
    }
}

QString lastSegment(const QString &path)
{
    // Without a slash the index is -1 and the whole path is the name; "/tmp/a.png" gives "a.png".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The smallest move of the shown progress worth a signal: from 0.10, a report of 0.11 is dropped
// and 0.12 is shown.
const double progressStep = 0.02;

// A finished task for the paths of pickImages() that start nothing.
QCoro::Task<> nothingToDo()
{
    co_return;
}

} // namespace

PostImagePickFunction makePostImagePicker(Ref &ref)
{
    const FileSelector selector(ref.read(engineMessengerProvider));
    return [selector](int limit) { return chooseFiles(selector, limit); };
}

ComposerImageQueue::ComposerImageQueue(std::shared_ptr<ImageUploadRepository> uploads,
                                       PostImagePickFunction pick, QObject *parent)
    : QObject(parent)
    , m_uploads(std::move(uploads))
    , m_pick(std::move(pick))
{}

ComposerImageQueue::~ComposerImageQueue()
{
    // Late answers find no queue; the requests themselves stop here.
    for (CancellationToken token : std::as_const(m_tokens))
        token.cancel();
}

QString ComposerImageQueue::mimeTypeFor(const QString &fileName,
                                        const std::optional<QString> &picked)
{
    if (picked && !picked->isEmpty())
        return *picked;
    if (fileName.endsWith(QStringLiteral(".png")))
        return QStringLiteral("image/png");
    if (fileName.endsWith(QStringLiteral(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

std::optional<ComposerImage> ComposerImageQueue::image(int id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_images.at(index);
}

bool ComposerImageQueue::hasPending() const
{
    return std::any_of(m_images.begin(), m_images.end(), [](const ComposerImage &image) {
        return image.state == ComposerImageState::queued ||
               image.state == ComposerImageState::uploading;
    });
}

bool ComposerImageQueue::hasFailed() const
{
    return std::any_of(m_images.begin(), m_images.end(), [](const ComposerImage &image) {
        return image.state == ComposerImageState::failed;
    });
}

bool ComposerImageQueue::allUploaded() const
{
    return std::all_of(m_images.begin(), m_images.end(), [](const ComposerImage &image) {
        return image.state == ComposerImageState::uploaded;
    });
}

QStringList ComposerImageQueue::uploadedAssetIds() const
{
    QStringList ids;
    for (const ComposerImage &image : m_images) {
        if (image.state == ComposerImageState::uploaded && image.assetId)
            ids.append(*image.assetId);
    }
    return ids;
}

QStringList ComposerImageQueue::requireAssetIds() const
{
    QStringList ids;
    for (const ComposerImage &image : m_images) {
        // Looks at the id alone, not at the state, and throws at the first image without one, so a
        // caller never gets a list shorter than the image list.
        if (!image.assetId || image.assetId->trimmed().isEmpty())
            throw FormatException(QStringLiteral("受控图片上传响应缺少资产标识"));
        ids.append(*image.assetId);
    }
    return ids;
}

QList<PostDraftImage> ComposerImageQueue::draftImages() const
{
    QList<PostDraftImage> images;
    for (const ComposerImage &image : m_images) {
        const bool uploaded = image.state == ComposerImageState::uploaded;
        // An unfinished image goes out without an id, which makes restore() queue it for a new
        // upload.
        images.append(
            {image.bytes, image.fileName, image.mimeType, uploaded ? image.assetId : std::nullopt});
    }
    return images;
}

void ComposerImageQueue::setUploadsHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    emit editableChanged();
    // Lifting the lock also restarts what cancelUploads() put back in line.
    if (!held)
        drainUploadQueue();
}

void ComposerImageQueue::endSession()
{
    if (m_sessionEnded)
        return;
    // Set before the cancel, so an answer arriving during it already fails sameSession(). Nothing
    // clears it again.
    m_sessionEnded = true;
    cancelUploads();
    // Needed although cancelUploads() may have signalled too: when the lock was already held, that
    // call does not emit this signal.
    emit editableChanged();
}

void ComposerImageQueue::setSessionCheck(std::function<bool()> sameSession)
{
    m_sameSession = std::move(sameSession);
}

bool ComposerImageQueue::sameSession() const
{
    return !m_sessionEnded && (!m_sameSession || m_sameSession());
}

bool ComposerImageQueue::canEdit() const
{
    return !m_held && sameSession();
}

int ComposerImageQueue::indexOf(int id) const
{
    for (int i = 0; i < m_images.size(); ++i) {
        if (m_images.at(i).id == id)
            return i;
    }
    return -1;
}

void ComposerImageQueue::invalidateImages()
{
    // Callers change m_images first, so listeners find the new list together with the new
    // generation.
    ++m_generation;
    emit imagesInvalidated();
}

void ComposerImageQueue::append(ComposerImage image)
{
    // Ids are not reused, so a late answer for a removed image cannot land on a newer one.
    image.id = m_nextId++;
    m_images.append(std::move(image));
    invalidateImages();
    emit imagesChanged();
}

QCoro::Task<> ComposerImageQueue::pickImages()
{
    // A plain function, not a coroutine: the picking flag is set before the caller gets its task,
    // so a second call meanwhile returns at once instead of opening another picker.
    if (m_picking || !canEdit())
        return nothingToDo();
    // With seven images in the list, the picker is asked for at most two.
    const int room = maxImages - count();
    if (room <= 0)
        return nothingToDo();
    m_picking = true;
    emit pickingChanged(true);
    return runPick(QPointer<ComposerImageQueue>(this), m_pick, room);
}

QCoro::Task<> ComposerImageQueue::runPick(QPointer<ComposerImageQueue> self,
                                          PostImagePickFunction pick, int room)
{
    QList<PostPickedFile> files;
    bool pickerFailed = false;
    try {
        files = co_await pick(room);
    } catch (...) {
        pickerFailed = true;
    }
    int skipped = 0;
    // Cut to the room, in case the picker returns more than it was asked for.
    for (const PostPickedFile &file : files.mid(0, room)) {
        // A lock or a session end during the pick drops the remaining files without counting them
        // as unreadable.
        if (!self || !self->sameSession() || self->m_held)
            break;
        ComposerImage image;
        image.fileName = file.name.isEmpty() ? lastSegment(file.path) : file.name;
        if (file.bytes && !file.bytes->isEmpty()) {
            image.bytes = *file.bytes;
            image.mimeType = mimeTypeFor(image.fileName, file.mimeType);
        } else {
            // Reading and preparing a picture can take a while, so it leaves the queue's thread;
            // the job owns copies of the path and name.
            auto job = QtConcurrent::run(readAndPrepare, file.path, image.fileName);
            const std::optional<PickedImage> read = co_await job;
            if (!read) {
                ++skipped;
                continue;
            }
            image.bytes = read->bytes;
            image.fileName = read->name;
            image.mimeType = read->mimeType;
        }
        // Checked again because the wait above may have seen the queue destroyed, locked, or
        // filled by restore().
        if (!self || !self->sameSession() || self->m_held || self->count() >= maxImages)
            break;
        self->append(std::move(image));
        // Each image starts uploading without waiting for the rest to be read.
        self->drainUploadQueue();
    }
    // Reached after a break as well; otherwise the picking flag would stay set and block every
    // later pick.
    if (self)
        self->finishPick(skipped, pickerFailed);
}

void ComposerImageQueue::finishPick(int skipped, bool pickerFailed)
{
    m_picking = false;
    emit pickingChanged(false);
    if (pickerFailed)
        emit toastRequested(QStringLiteral("无法读取所选图片，请检查相册权限"));
    else if (skipped > 0)
        emit toastRequested(QString::number(skipped) +
                            QStringLiteral(" 张图片读取失败，请重新选择"));
    emit previewRequested();
}

void ComposerImageQueue::restore(QList<PostDraftImage> images)
{
    // Not stopped by the lock: images may be restored while editing is held, and they then stay
    // queued until it is lifted.
    for (PostDraftImage &stored : images) {
        if (count() >= maxImages)
            break;
        ComposerImage image;
        image.bytes = std::move(stored.bytes);
        image.fileName = std::move(stored.fileName);
        image.mimeType = std::move(stored.mimeType);
        // A blank id counts as none, so such an image is uploaded again.
        if (stored.assetId && !stored.assetId->trimmed().isEmpty()) {
            image.state = ComposerImageState::uploaded;
            image.assetId = stored.assetId;
            image.progress = 1.0;
        }
        append(std::move(image));
    }
    drainUploadQueue();
}

void ComposerImageQueue::drainUploadQueue()
{
    if (!canEdit())
        return;
    bool started = false;
    // With five queued images and nothing running, the first three start here; the other two
    // follow as finishUpload() frees slots.
    while (m_inFlight < maxInFlight) {
        const auto next =
            std::find_if(m_images.begin(), m_images.end(), [](const ComposerImage &image) {
                return image.state == ComposerImageState::queued;
            });
        if (next == m_images.end())
            break;
        // State, slot and token are all set before spawn(), since a QCoro task runs at once up to
        // its first wait and might even finish there.
        next->state = ComposerImageState::uploading;
        next->error.reset();
        next->progress = 0.0;
        ++m_inFlight;
        const CancellationToken token;
        m_tokens.insert(next->id, token);
        started = true;
        // The task gets its own copy of the image, so removing or sorting images cannot pull the
        // bytes away during the request.
        spawn(uploadImage(QPointer<ComposerImageQueue>(this), next->id, m_uploads, *next, token),
              QStringLiteral("composer.upload"));
    }
    if (started)
        emit imagesChanged();
}

QCoro::Task<> ComposerImageQueue::uploadImage(QPointer<ComposerImageQueue> self, int id,
                                              std::shared_ptr<ImageUploadRepository> uploads,
                                              ComposerImage image, CancellationToken token)
{
    ImageUploadArgs args;
    args.cancelToken = token;
    // The token travels along so that progress of a cancelled upload is told apart from that of a
    // restart under the same id.
    args.onSendProgress = [self, id, token](qint64 sent, qint64 total) {
        if (self)
            self->showUploadProgress(id, token, sent, total);
    };
    std::optional<QString> assetId;
    std::optional<QString> error;
    try {
        const UploadedImage uploaded = co_await uploads->uploadImage(
            image.bytes, image.fileName, image.mimeType,
            NetworkImageUploadRepository::postSourcePurpose(), std::move(args));
        assetId = uploaded.requireAssetId();
    } catch (const ApiException &e) {
        error = e.message();
    } catch (...) {
        error = QStringLiteral("上传失败，点击重试");
    }
    if (!self)
        co_return;
    // Settled first, because finishing drains the queue and asks for a preview, and both should
    // find the final state.
    self->settleUpload(id, token, assetId, error);
    self->finishUpload(id, token);
}

void ComposerImageQueue::showUploadProgress(int id, const CancellationToken &token, qint64 sent,
                                            qint64 total)
{
    // An unknown total would make the division below meaningless.
    if (total <= 0 || token.isCancelled() || !sameSession())
        return;
    const int index = indexOf(id);
    if (index < 0 || m_images.at(index).state != ComposerImageState::uploading)
        return;
    ComposerImage &image = m_images[index];
    const double progress = std::clamp(double(sent) / double(total), 0.0, 1.0);
    // The end is shown however small the step, so 0.99 to 1.0 is not swallowed.
    const bool reachedEnd = progress >= 1.0 && image.progress < 1.0;
    // A small epsilon keeps steps like 0.04 - 0.02 from falling just short.
    if (!reachedEnd && std::abs(progress - image.progress) < progressStep - 1e-9)
        return;
    image.progress = progress;
    emit imageProgressChanged(id, progress);
}

void ComposerImageQueue::settleUpload(int id, const CancellationToken &token,
                                      std::optional<QString> assetId, std::optional<QString> error)
{
    // A cancelled request's answer is dropped, whatever it says.
    if (token.isCancelled() || !sameSession())
        return;
    const int index = indexOf(id);
    if (index < 0)
        return;
    ComposerImage &image = m_images[index];
    if (assetId) {
        image.state = ComposerImageState::uploaded;
        image.assetId = assetId;
        image.error.reset();
        // Covers uploads whose progress callback never reported the end.
        if (image.progress < 1.0)
            emit imageProgressChanged(id, 1.0);
        image.progress = 1.0;
    } else {
        image.state = ComposerImageState::failed;
        image.error = error;
    }
    emit imagesChanged();
}

void ComposerImageQueue::finishUpload(int id, const CancellationToken &token)
{
    // A restart stores its own token under the same id. The older upload must leave that one in
    // place, or the restart could no longer be cancelled.
    const auto found = m_tokens.constFind(id);
    if (found != m_tokens.constEnd() && *found == token)
        m_tokens.erase(found);
    // Exactly once per started upload, so the queue never overfills or stalls.
    m_inFlight = std::max(0, m_inFlight - 1);
    drainUploadQueue();
    emit previewRequested();
}

void ComposerImageQueue::retryImageUpload(int id)
{
    if (!canEdit())
        return;
    const int index = indexOf(id);
    if (index < 0 || m_images.at(index).state != ComposerImageState::failed)
        return;
    ComposerImage &image = m_images[index];
    // Queued instead of started directly, so a retry waits its turn when three uploads are already
    // running.
    image.state = ComposerImageState::queued;
    image.error.reset();
    image.progress = 0.0;
    emit imagesChanged();
    drainUploadQueue();
}

void ComposerImageQueue::deleteImage(int id)
{
    if (!canEdit())
        return;
    const int index = indexOf(id);
    if (index < 0)
        return;
    // Out of the list before the cancel, which may end the upload at once.
    m_images.removeAt(index);
    // The slot is not freed here: the cancelled upload still ends in finishUpload(), which lowers
    // m_inFlight.
    if (m_tokens.contains(id))
        CancellationToken(m_tokens.value(id)).cancel();
    invalidateImages();
    emit imagesChanged();
    emit previewRequested();
}

bool ComposerImageQueue::sortImages(QList<int> order)
{
    if (!canEdit() || count() < 2 || order.size() != m_images.size())
        return false;
    // Built aside, so an order refused halfway leaves m_images untouched.
    QList<ComposerImage> sorted;
    QSet<int> seen;
    // Equal length, known ids and no repeats together prove a permutation. For ids 1, 2, 3 the
    // order 3, 1, 2 passes, while 3, 3, 1 and 3, 1, 9 are refused.
    for (int id : order) {
        const int index = indexOf(id);
        if (index < 0 || seen.contains(id))
            return false;
        seen.insert(id);
        sorted.append(m_images.at(index));
    }
    m_images = std::move(sorted);
    invalidateImages();
    emit imagesChanged();
    emit previewRequested();
    return true;
}

void ComposerImageQueue::cancelUploads()
{
    // Held until the page lifts its lock, so a cancelled upload does not
    // start again on its own.
    if (!m_held) {
        m_held = true;
        emit editableChanged();
    }
    bool changed = false;
    for (ComposerImage &image : m_images) {
        if (!m_tokens.contains(image.id))
            continue;
        // This relies on copies of a token sharing one cancelled state. The map entry and the slot
        // stay taken until the upload itself ends in finishUpload().
        CancellationToken(m_tokens.value(image.id)).cancel();
        if (image.state == ComposerImageState::uploading) {
            // Back in line: a later restart uploads it again.
            image.state = ComposerImageState::queued;
            image.progress = 0.0;
            changed = true;
        }
    }
    if (changed)
        emit imagesChanged();
}

} // namespace orvat
