#pragma once

#include "app/services/media/attachment_saver.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class Clock;
class OrvatImagePreview;

// Draws the picture of a local file (an image still uploading) within its
// rectangle, whole (contain) or filling it (cover). A file that cannot be
// decoded draws nothing.
class LocalMessageImage : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { contain, cover };

    LocalMessageImage(const QString &path, Fit fit, QWidget *parent = nullptr);

    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    Fit m_fit;
};

// The picture a chat image opens: the service's address, or a local file
// while the message is still an uploading echo.
struct MessageImageSource
{
    QString url;
    QString localPath;
};

// Saves a chat attachment as the media services do (saveChatAttachment).
using ChatImageSave = std::function<QCoro::Task<bool>(QString name, AttachmentKind kind,
                                                      QString url, SaveAttachmentOptions options)>;

// A chat image full screen: the kit's viewer (wheel zoom, drag, Escape
// closes) with one entry, "另存为图片". Saving names the file "image-" and
// the epoch milliseconds, its extension taken from the bytes, and toasts
// "已保存", a failure's own text or "保存失败，请检查网络及相册权限"; a
// cancelled dialog says nothing, and nothing is said once the viewer closed.
class MessageImagePreview : public QObject
{
    Q_OBJECT
public:
    MessageImagePreview(ChatImageSave save, std::shared_ptr<Clock> clock,
                        QObject *parent = nullptr);

    // Opens the viewer over `page`'s window; false when there is nothing to
    // show or no overlay around the page.
    bool open(QWidget *page, const MessageImageSource &source);
    // The kit's preview of the open viewer, or null.
    OrvatImagePreview *current() const;

signals:
    void toast(const QString &text);

private:
    static QCoro::Task<> runSave(QPointer<MessageImagePreview> self,
                                 QPointer<OrvatImagePreview> preview, ChatImageSave saver,
                                 MessageImageSource source, QString name);

    ChatImageSave m_save;
    std::shared_ptr<Clock> m_clock;
    QPointer<OrvatImagePreview> m_preview;
};

// The one text a save failure shows.
QString chatImageSaveFailureText(const std::exception_ptr &error);

} // namespace orvat
