/*
 * Shows image bytes as a widget and as a removable thumbnail that can open a larger view. An image
 * widget starts decoding in its constructor on the thread pool; the coroutine then stores the
 * result, repaints and emits decoded(), provided the widget still exists. The thumbnail keeps the
 * bytes because the full-size view decodes them again at a higher limit.
 */
#include "report_evidence_thumbnail.h"

#include "app/components/common/buttons/thumbnail_remove_button.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/constants/orvat_colors.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "framework/async/spawn.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {

constexpr qreal cornerRadius = 10;
// Sharp on any screen, and no picture of huge dimensions decoded whole.
constexpr int fullSizeDecodeSide = 4096;

// The scaled size has to be set before read(). With side 528, a 4000x3000 picture becomes 528x396;
// a smaller one keeps its size, as does one whose size the reader cannot tell. The limit is a
// square, so a rotation by the auto transform stays within it. Unreadable bytes give a null image.
QImage decodeWithin(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (side > 0 && full.isValid() && (full.width() > side || full.height() > side))
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio));
    return reader.read();
}

QCoro::Task<> decodeInto(QPointer<ReportEvidenceImage> target, QByteArray bytes, int side,
                         QImage *slot)
{
    const QImage image = co_await QtConcurrent::run(decodeWithin, bytes, side);
    // The slot lies inside the target widget, so it may be written only after this check. A failed
    // decode still emits decoded(), with a null image.
    if (!target)
        co_return;
    *slot = image;
    target->update();
    emit target->decoded();
}

} // namespace

ReportEvidenceImage::ReportEvidenceImage(const QByteArray &bytes, int decodeSide, Fit fit,
                                         QWidget *parent)
    : QWidget(parent)
    , m_fit(fit)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spawn(decodeInto(QPointer<ReportEvidenceImage>(this), bytes, decodeSide, &m_image),
          QStringLiteral("report.evidence_image"));
}

void ReportEvidenceImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    if (m_fit == Fit::Cover) {
        QPainterPath shape;
        shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        painter.fillPath(shape, OrvatColors::pageBackground);
        painter.setClipPath(shape);
    }
    // Stops before the divisions by the image's size below.
    if (m_image.isNull() || box.isEmpty())
        return;
    const QSizeF size = m_image.size();
    const qreal sx = box.width() / size.width();
    const qreal sy = box.height() / size.height();
    // Cover fills the box and lets the clip cut the rest: 528x396 in 88x88 scales by 0.222 to
    // about 117x88. Contain takes the smaller ratio and stops at 1.0, so a small picture is not
    // enlarged.
    const qreal scale = m_fit == Fit::Cover ? std::max(sx, sy) : std::min({sx, sy, 1.0});
    const QSizeF drawn = size * scale;
    painter.drawImage(QRectF(box.center().x() - drawn.width() / 2,
                             box.center().y() - drawn.height() / 2, drawn.width(), drawn.height()),
                      m_image);
}

ReportEvidenceThumbnail::ReportEvidenceThumbnail(const QByteArray &bytes, int number,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_bytes(bytes)
    , m_image(new ReportEvidenceImage(bytes, decodeSide, ReportEvidenceImage::Fit::Cover))
    , m_preview(new OrvatImagePreview(QString(), m_image, this))
    , m_remove(new ThumbnailRemoveButton(QStringLiteral("移除截图"), this))
{
    setObjectName(QStringLiteral("report-evidence"));
    setFixedSize(side, side);
    m_preview->setObjectName(QStringLiteral("report-evidence-preview"));
    m_preview->setAccessibleName(QStringLiteral("证据截图 %1").arg(number));
    m_preview->setGeometry(rect());
    // Captures the bytes and not this; QByteArray shares its data, so the copy is cheap.
    m_preview->setFullSizeBuilder([bytes = m_bytes] {
        return new ReportEvidenceImage(bytes, fullSizeDecodeSide,
                                       ReportEvidenceImage::Fit::Contain);
    });
    m_remove->setObjectName(QStringLiteral("report-evidence-remove"));
    m_remove->move(side - ThumbnailRemoveButton::side - 4, 4);
    // The preview covers the whole thumbnail, so the button has to lie above it to get its clicks.
    m_remove->raise();
    connect(m_remove, &QAbstractButton::clicked, this, &ReportEvidenceThumbnail::removeRequested);
}

} // namespace orvat
