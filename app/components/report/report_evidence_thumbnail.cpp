#include "report_evidence_thumbnail.h"

#include "app/components/common/buttons/focus_ring_button.h"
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
constexpr int removeSide = 24;
// Sharp on any screen, and no picture of huge dimensions decoded whole.
constexpr int fullSizeDecodeSide = 4096;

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
    if (!target)
        co_return;
    *slot = image;
    target->update();
    emit target->decoded();
}

class RemoveButton final : public FocusRingButton
{
public:
    explicit RemoveButton(QWidget *parent)
        : FocusRingButton(parent)
    {
        setObjectName(QStringLiteral("report-evidence-remove"));
        setToolTip(QStringLiteral("移除截图"));
        setAccessibleName(QStringLiteral("移除截图"));
        setFixedSize(removeSide, removeSide);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        const QRectF round = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.85 : 0.65));
        painter.drawEllipse(round);
        const QRectF cross = round.adjusted(7, 7, -7, -7);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
        if (focusRingShown()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(round);
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clicksOnEnter(this, event))
            FocusRingButton::keyPressEvent(event);
    }
};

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
    if (m_image.isNull() || box.isEmpty())
        return;
    const QSizeF size = m_image.size();
    const qreal sx = box.width() / size.width();
    const qreal sy = box.height() / size.height();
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
    , m_remove(new RemoveButton(this))
{
    setObjectName(QStringLiteral("report-evidence"));
    setFixedSize(side, side);
    m_preview->setObjectName(QStringLiteral("report-evidence-preview"));
    m_preview->setAccessibleName(QStringLiteral("证据截图 %1").arg(number));
    m_preview->setGeometry(rect());
    m_preview->setFullSizeBuilder([bytes = m_bytes] {
        return new ReportEvidenceImage(bytes, fullSizeDecodeSide,
                                       ReportEvidenceImage::Fit::Contain);
    });
    m_remove->move(side - removeSide - 4, 4);
    m_remove->raise();
    connect(m_remove, &QAbstractButton::clicked, this, &ReportEvidenceThumbnail::removeRequested);
}

} // namespace orvat
