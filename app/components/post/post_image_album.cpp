/*
 * Shows a post's pictures in an album view and saves the current one on request. A PostImageAlbum
 * is a child of the view and shares its lifetime; it keeps the session identity and media
 * repository it was opened with, and a change of either closes the album. The button and the
 * view's own save action both lead to runSave(), which reads the post's media again, checks that
 * the picture is still there and calls the save function from the container. Failures end in
 * showSaveFailure().
 */
#include "post_image_album.h"

#include "app/api/post/post_media_repository.h"
#include "app/components/common/image_viewer/orvat_image_album.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/config/service_origins.h"
#include "app/core/errors/api_exception.h"
#include "app/services/media/attachment_errors.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "post_image_album_file_name.h"
#include "post_image_album_media.h"
#include "post_image_album_saver.h"

#include <QEvent>
#include <QPushButton>
#include <QUrl>

namespace orvat {

namespace {

constexpr int kSaveButtonBottom = 32;

QString albumUrl(const PostMedia &media)
{
    return media.previewDisplayUrl();
}

// Strict parsing refuses malformed urls instead of repairing them. Both canSave() and mayWrite()
// rest on this check.
bool acceptedImageUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    return parsed.isValid() && ServiceOrigins::isAcceptedOrigin(parsed);
}

// An exception_ptr can be inspected only by rethrowing it, so it must not be null here. An empty
// result equals none of the codes the caller compares it with.
std::optional<int> apiStatus(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.statusCode();
    } catch (...) {
        // Not a service answer: no status.
    }
    return std::nullopt;
}

// The message is taken by value so that it lives in the coroutine while the dialog is open.
QCoro::Task<> showPermissionDialog(QPointer<QWidget> context, QString message)
{
    if (!context)
        co_return;
    auto *dialog = new OrvatAlertDialog(QStringLiteral("允许保存图片"), message);
    dialog->addAction(QStringLiteral("取消"));
    // This desktop has no settings page of the app's own to send the user to.
    dialog->addAction(QStringLiteral("打开设置"));
    co_await showOrvatDialog(context, dialog);
}

} // namespace

QCoro::Task<> PostImageAlbum::show(QWidget *context, ProviderContainer &container,
                                   PostImageAlbumContent content)
{
    // Built in the order of content.set.images, so the view's current index is also an index into
    // that list.
    QList<OrvatAlbumImage> images;
    for (const PostMedia &media : std::as_const(content.set.images))
        images.append({albumUrl(media)});
    const int start = std::clamp(content.startIndex, 0, int(images.size()) - 1);
    auto *album = new OrvatImageAlbum(images, images.value(start).url);
    album->moveTo(start);
    // The constructor makes this a child of the album, which deletes it. The content is moved away
    // here, so the images and the start index have to be read before.
    auto *self = new PostImageAlbum(album, context, container, std::move(content));
    Q_UNUSED(self);
    return OrvatImageAlbum::present(context, album);
}

PostImageAlbum *PostImageAlbum::openIn(const QWidget *window)
{
    if (!window)
        return nullptr;
    for (auto *album : window->findChildren<OrvatImageAlbum *>()) {
        // A view that is closing may still be among the children, so one whose album is no longer
        // active is passed over.
        if (auto *self = album->findChild<PostImageAlbum *>(QString(), Qt::FindDirectChildrenOnly);
            self && self->isActive())
            return self;
    }
    return nullptr;
}

PostImageAlbum::PostImageAlbum(OrvatImageAlbum *album, QWidget *context,
                               ProviderContainer &container, PostImageAlbumContent content)
    : QObject(album)
    , m_context(context)
    , m_container(&container)
    , m_content(std::move(content))
    , m_identity(container.read(sessionIdentityProvider))
    , m_repository(container.read(postMediaRepositoryProvider))
    , m_saveButton(new QPushButton(QStringLiteral("另存为图片"), album))
{
    setObjectName(QStringLiteral("post-image-album"));
    album->setObjectName(QStringLiteral("post-image-album-view"));
    album->setLongPressHint(QStringLiteral("另存为图片"));
    m_identityWatch = container.listen(sessionIdentityProvider,
                                       [this](const SessionIdentity &) { closeAlbum(); });
    m_repositoryWatch =
        container.listen(postMediaRepositoryProvider,
                         [this](const std::shared_ptr<PostMediaRepository> &) { closeAlbum(); });

    // When the view closes by itself, the flag keeps a later identity or repository change from
    // closing it again.
    album->setCloseCallback([this] { m_closed = true; });
    album->setCanSave([this](const QString &) { return canSave(this->album()->currentIndex()); });
    // A save can outlast the album, so the callback holds a guarded pointer, not this. The index
    // is read when the save starts: paging on during the download does not change which picture is
    // saved.
    const QPointer<PostImageAlbum> self(this);
    album->setSaveCallback(
        [self](QString) { return runSave(self, self ? self->album()->currentIndex() : -1); });

    m_saveButton->setObjectName(QStringLiteral("post-album-save"));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveButton->setFocusPolicy(Qt::TabFocus);
    m_saveButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,38); border: 1px solid "
        "rgba(255,255,255,90); border-radius: 18px; padding: 8px 20px; font-size: 14px; }"
        "QPushButton:focus { border: 2px solid white; }"));
    connect(m_saveButton, &QPushButton::clicked, album, &OrvatImageAlbum::save);
    connect(album, &OrvatImageAlbum::currentIndexChanged, this, [this] { updateSaveButton(); });
    album->installEventFilter(this);
    updateSaveButton();
}

// The cast holds because the constructor takes an OrvatImageAlbum as parent; this object must not
// be given another one.
OrvatImageAlbum *PostImageAlbum::album() const
{
    return static_cast<OrvatImageAlbum *>(parent());
}

bool PostImageAlbum::canSave(int index) const
{
    if (index < 0 || index >= m_content.set.images.size())
        return false;
    return acceptedImageUrl(albumUrl(m_content.set.images.at(index)));
}

// Stricter than isActive(): reads the identity and repository afresh and compares them with those
// from opening, so a save begun under one session does not write under another.
bool PostImageAlbum::mayWrite(const QString &url) const
{
    return isActive() && m_container->read(sessionIdentityProvider) == m_identity &&
           m_container->read(postMediaRepositoryProvider) == m_repository &&
           acceptedImageUrl(url);
}

void PostImageAlbum::closeAlbum()
{
    if (m_closed)
        return;
    // Set before close(), so that a call arriving during the close returns at once.
    m_closed = true;
    album()->close();
}

QCoro::Task<> PostImageAlbum::runSave(QPointer<PostImageAlbum> self, int index)
{
    if (!self || !self->isActive() || index < 0 || index >= self->m_content.set.images.size())
        co_return;
    // Copies, because the album and its m_content may be destroyed while the coroutine is
    // suspended.
    const PostImageAlbumContent content = self->m_content;
    const PostMedia media = content.set.images.at(index);
    const QString url = albumUrl(media);
    std::exception_ptr error;
    bool saved = false;
    try {
        const PostMediaSet fresh =
            co_await readPostAlbumMedia(self->m_repository, content.postId,
                                        content.compatibilityMode);
        if (!self || !self->isActive())
            co_return;
        // Matched by asset id, not by position: a picture that moved from index 2 to 0 still
        // counts as present, a removed one ends the save as Changed.
        const bool stillThere = std::any_of(
            fresh.images.cbegin(), fresh.images.cend(),
            [&media](const PostMedia &m) { return m.assetId == media.assetId; });
        if (!stillThere)
            throw PostImageAlbumException(PostImageAlbumException::Reason::Changed);
        SaveAttachmentOptions options;
        options.maxBytes = maxSaveBytes;
        // Both callbacks check the guarded pointer first, since they may be called after the album
        // is gone.
        options.isActive = [self] { return self && self->isActive(); };
        options.canWrite = [self, url] { return self && self->mayWrite(url); };
        const PostImageSave save = self->m_container->read(postImageSaveProvider);
        const QString name = postImageFileName(content.postId, media.assetId);
        saved = co_await save(name, url, std::move(options));
    } catch (...) {
        error = std::current_exception();
    }
    // A closed album gets no message. With neither an error nor saved set, nothing is shown
    // either.
    if (!self || !self->isActive())
        co_return;
    if (error)
        self->showSaveFailure(error);
    else if (saved)
        OrvatToast::show(self->album(), QStringLiteral("已保存第%1张图片").arg(index + 1),
                         OrvatToastType::Success);
}

void PostImageAlbum::showSaveFailure(const std::exception_ptr &error)
{
    const std::optional<int> status = apiStatus(error);
    if (status == 401 || status == 403 || status == 404) {
        // The context is copied first and the toast goes there, because the album is closing and
        // this object goes with it. Failures other than these three codes leave the album open.
        const QPointer<QWidget> context = m_context;
        closeAlbum();
        if (context)
            OrvatToast::show(context, QStringLiteral("图片资格暂无法确认，请重试"),
                             OrvatToastType::Error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const PostImageStoragePermissionDenied &e) {
        // Spawned because the dialog is a coroutine and this function cannot await it.
        spawn(showPermissionDialog(album(), e.message()),
              QStringLiteral("post_album.permission_dialog"));
    } catch (const AttachmentException &e) {
        OrvatToast::show(album(), e.message(), OrvatToastType::Error);
    } catch (...) {
        OrvatToast::show(album(), QStringLiteral("保存失败，请检查网络、权限及可用空间"),
                         OrvatToastType::Error);
    }
}

void PostImageAlbum::updateSaveButton()
{
    // Runs on each page change, as one post can mix pictures that may be saved with others that
    // may not.
    m_saveButton->setVisible(canSave(album()->currentIndex()));
    placeSaveButton();
}

void PostImageAlbum::placeSaveButton()
{
    // Centred above the bottom edge: in an 800 x 600 view a 120 x 36 button lands at x = (800 -
    // 120) / 2 = 340 and y = 600 - 32 - 36 = 532.
    const QSize size = m_saveButton->sizeHint();
    const QWidget *view = album();
    m_saveButton->setGeometry((view->width() - size.width()) / 2,
                              view->height() - kSaveButtonBottom - size.height(), size.width(),
                              size.height());
    m_saveButton->raise();
}

bool PostImageAlbum::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as an object: the album also sends events while it is being destroyed.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeSaveButton();
    return QObject::eventFilter(watched, event);
}

} // namespace orvat
