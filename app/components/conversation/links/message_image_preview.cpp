/*
 * Paints images from local files and runs an image viewer with a save action.
 * MessageImagePreview::open builds the viewer, prefers a local file for the full-size picture and,
 * if a saver was given, installs a callback that starts runSave. That coroutine awaits the saver
 * and reports through the toast signal, provided the helper and the viewer are still there.
 */
#include "message_image_preview.h"

#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/services/media/attachment_errors.h"
#include "app/services/media/media_file_exception.h"
#include "framework/async/clock.h"

#include <QImageReader>
#include <QPainter>

namespace orvat {

LocalMessageImage::LocalMessageImage(const QString &path, Fit fit, QWidget *parent)
    : QWidget(parent)
    , m_fit(fit)
{
    QImageReader reader(path.trimmed());
    // Applies the orientation stored in the file, so photos stand upright. A failed read leaves a
    // null image, and paintEvent then draws nothing.
    reader.setAutoTransform(true);
    m_image = reader.read();
    setAccessibleName(QStringLiteral("图片"));
}

void LocalMessageImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 by 200 image in a 100 by 100 widget becomes 200 by 100 with cover, losing 50 px on
    // each side to the clip, and 100 by 50 otherwise.
    const QSizeF shown =
        QSizeF(m_image.size())
            .scaled(QSizeF(size()),
                    m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(), shown);
    target.moveCenter(QRectF(rect()).center());
    painter.setClipRect(rect());
    painter.drawImage(target, m_image);
}

QString chatImageSaveFailureText(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the stored type is found again. `error` must not be null; runSave
        // calls this only when it caught something.
        std::rethrow_exception(error);
    } catch (const AttachmentException &e) {
        return e.message();
    } catch (const MediaFileException &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("保存失败，请检查网络及相册权限");
    }
}

MessageImagePreview::MessageImagePreview(ChatImageSave save, std::shared_ptr<Clock> clock,
                                         QObject *parent)
    : QObject(parent)
    , m_save(std::move(save))
    , m_clock(std::move(clock))
{}

OrvatImagePreview *MessageImagePreview::current() const
{
    return m_preview;
}

bool MessageImagePreview::open(QWidget *page, const MessageImageSource &source)
{
    const QString local = source.localPath.trimmed();
    // Needs a page and at least one of address and local path; blanks count as missing.
    if (!page || (source.url.trimmed().isEmpty() && local.isEmpty()))
        return false;
    if (m_preview)
        m_preview->deleteLater();
    // The kit's preview without a thumbnail: the timeline paints that.
    auto *preview = new OrvatImagePreview(source.url.trimmed(), nullptr, page);
    preview->setObjectName(QStringLiteral("message-image-preview"));
    preview->hide();
    if (!local.isEmpty()) {
        preview->setFullSizeBuilder(
            [local] { return new LocalMessageImage(local, LocalMessageImage::Fit::contain); });
    }
    preview->setSaveLabel(QStringLiteral("另存为图片"));
    if (m_save) {
        // The callback holds guarded pointers and copies instead of `this`, so a save can outlive
        // this object.
        QPointer<MessageImagePreview> self = this;
        QPointer<OrvatImagePreview> guarded = preview;
        ChatImageSave saver = m_save;
        std::shared_ptr<Clock> clock = m_clock;
        preview->setSaveCallback([self, guarded, saver, source, clock] {
            // Read at each save, not when the viewer opens, so later saves get their own names: a
            // time of 1000 gives "image-1000.jpg".
            const qint64 now = clock ? clock->epochMillis() : QDateTime::currentMSecsSinceEpoch();
            return runSave(self, guarded, saver, source,
                           QStringLiteral("image-") + QString::number(now) +
                               QStringLiteral(".jpg"));
        });
    }
    if (!preview->open()) {
        // A viewer that did not open is deleted here, or it would stay on as a child of the page.
        delete preview;
        return false;
    }
    m_preview = preview;
    // The helper goes once the viewer closes; a save still running keeps
    // going but says nothing.
    connect(preview->overlay(), &OrvatOverlaySurface::closing, preview, &QObject::deleteLater);
    return true;
}

QCoro::Task<> MessageImagePreview::runSave(QPointer<MessageImagePreview> self,
                                           QPointer<OrvatImagePreview> preview, ChatImageSave saver,
                                           MessageImageSource source, QString name)
{
    // The parameters are taken by value so that they live in the coroutine across the await.
    SaveAttachmentOptions options;
    options.localPath = source.localPath.trimmed();
    std::exception_ptr error;
    bool saved = false;
    try {
        saved = co_await saver(name, AttachmentKind::Image, source.url.trimmed(), options);
    } catch (...) {
        error = std::current_exception();
    }
    // Checked after the await, as either object may have gone or begun closing in the meantime.
    const bool open = preview && preview->overlay() && !preview->overlay()->isClosing();
    if (!self || !open)
        co_return;
    // A save that returns false without throwing shows no message.
    if (error)
        emit self->toast(chatImageSaveFailureText(error));
    else if (saved)
        emit self->toast(QStringLiteral("已保存"));
}

} // namespace orvat
