/*
 * Lets the user move and zoom a picture behind a fixed-shape frame, then cuts the framed part out
 * of the source bytes in the background. The editor works on a preview and keeps its state as a
 * centre in preview pixels and a zoom; the frame, scale and crop are derived from these whenever
 * needed. Changes of zoom, position, shape or size end in clampCentre, which keeps the frame on
 * the picture. The page sets the frame's shape from the ratio chips, and finish passes the crop to
 * a coroutine that closes the page with the result or shows a toast.
 */
#include "cover_crop_page.h"

#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/creator/creator_homepage_settings.h"
#include "app/viewmodels/creator_homepage_edit/cover_crop.h"
#include "framework/async/spawn.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvat {

namespace {

constexpr qreal kMaxZoom = 5;
constexpr int kFrameMargin = 24;

} // namespace

CoverCropEditor::CoverCropEditor(QImage image, QSize sourceSize, qreal aspect, QWidget *parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_sourceScale(m_image.width() > 0 ? qreal(sourceSize.width()) / m_image.width() : 1)
    , m_aspect(aspect)
    , m_centre(QRectF(m_image.rect()).center())
{
    setObjectName(QStringLiteral("cover-crop-editor"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("裁剪区域"));
    setAccessibleDescription(QStringLiteral("拖动或用方向键移动图片，滚轮或加减键缩放"));
    setMinimumSize(240, 200);
    setCursor(Qt::OpenHandCursor);
}

void CoverCropEditor::setAspect(qreal aspect)
{
    m_aspect = aspect;
    clampCentre();
    update();
}

// Fits the largest frame of the wanted shape inside the margins. A 348 by 248 widget leaves 300 by
// 200: an aspect of 1.5 fills it, while an aspect of 1 would need a height of 300 and falls back
// to 200 by 200.
QRectF CoverCropEditor::frameRect() const
{
    const QRectF area =
        QRectF(rect()).adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
    QSizeF size(area.width(), area.width() / m_aspect);
    if (size.height() > area.height())
        size = QSizeF(area.height() * m_aspect, area.height());
    QRectF frame(QPointF(), size);
    frame.moveCenter(area.center());
    return frame;
}

// Gives widget pixels per preview pixel. At zoom 1 the picture just covers the frame: for a 300 by
// 200 frame and a 1000 by 500 preview, the larger of 0.3 and 0.4 is taken. The early return avoids
// dividing by an empty picture's size.
qreal CoverCropEditor::scale() const
{
    const QRectF frame = frameRect();
    if (m_image.isNull() || frame.isEmpty())
        return 1;
    const qreal cover =
        std::max(frame.width() / m_image.width(), frame.height() / m_image.height());
    return cover * m_zoom;
}

// Maps the frame back to source pixels. With the numbers 0.4 and 4 from above and the centre at
// (500, 250), the frame covers 750 by 500 preview pixels from (125, 0), which is 3000 by 2000
// source pixels from (500, 0). The intersection trims what rounding may leave outside the picture.
QRectF CoverCropEditor::cropRect() const
{
    const QRectF frame = frameRect();
    const qreal s = scale();
    QRectF crop(QPointF(), frame.size() / s);
    crop.moveCenter(m_centre);
    crop = crop.intersected(QRectF(m_image.rect()));
    return QRectF(crop.topLeft() * m_sourceScale, crop.size() * m_sourceScale);
}

void CoverCropEditor::setZoom(qreal zoom)
{
    // A zoom below 1 would leave part of the frame uncovered. Zooming out also narrows the range
    // for the centre, hence the clamp that follows.
    m_zoom = std::clamp(zoom, 1.0, kMaxZoom);
    clampCentre();
    update();
}

void CoverCropEditor::panBy(QPointF delta)
{
    // The delta is in widget pixels. It is subtracted because dragging the picture to the right
    // brings what lies to its left into the frame.
    m_centre -= delta / scale();
    clampCentre();
    update();
}

void CoverCropEditor::clampCentre()
{
    const QSizeF half = frameRect().size() / scale() / 2;
    const QRectF image(m_image.rect());
    const auto clampAxis = [](qreal value, qreal low, qreal high) {
        // At zoom 1 one axis has no play, so rounding can put low just above high, which
        // std::clamp does not allow; the midpoint is used then.
        return low > high ? (low + high) / 2 : std::clamp(value, low, high);
    };
    m_centre.setX(
        clampAxis(m_centre.x(), image.left() + half.width(), image.right() - half.width()));
    m_centre.setY(
        clampAxis(m_centre.y(), image.top() + half.height(), image.bottom() - half.height()));
}

void CoverCropEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x11, 0x11, 0x11));
    const QRectF frame = frameRect();
    const qreal s = scale();
    // Places the picture so that m_centre falls on the middle of the frame.
    const QRectF target(frame.center() - m_centre * s, QSizeF(m_image.size()) * s);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    // Under the path's default odd-even fill the inner rectangle becomes a hole, so the shade
    // leaves the frame clear.
    QPainterPath shade;
    shade.addRect(QRectF(rect()));
    shade.addRect(frame);
    painter.fillPath(shade, QColor(0, 0, 0, 0x99));
    painter.setPen(QPen(hasFocus() ? OrvatColors::brandTint : Qt::white, 2));
    painter.drawRect(frame);
}

void CoverCropEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    clampCentre();
}

void CoverCropEditor::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
    setFocus(Qt::MouseFocusReason);
}

void CoverCropEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    panBy(event->position() - m_dragFrom);
    // Moving the start point along makes each delta cover just the last step; otherwise earlier
    // movement would be added again.
    m_dragFrom = event->position();
}

void CoverCropEditor::wheelEvent(QWheelEvent *event)
{
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
    event->accept();
}

void CoverCropEditor::keyPressEvent(QKeyEvent *event)
{
    constexpr qreal step = 16;
    switch (event->key()) {
    // The arrows move the frame over the picture, so the picture itself shifts the opposite way,
    // 16 widget pixels a press.
    case Qt::Key_Left:
        panBy({step, 0});
        break;
    case Qt::Key_Right:
        panBy({-step, 0});
        break;
    case Qt::Key_Up:
        panBy({0, step});
        break;
    case Qt::Key_Down:
        panBy({0, -step});
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(m_zoom * 1.1);
        break;
    case Qt::Key_Minus:
        setZoom(m_zoom / 1.1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

CoverCropPage::CoverCropPage(QByteArray source, QImage preview, QSize sourceSize, QString ratio,
                             QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_ratio(isCreatorCoverCropRatio(ratio) ? ratio
                                             : CreatorHomepageSettings::defaultCoverCropRatio())
    , m_editor(new CoverCropEditor(std::move(preview), sourceSize, *coverCropAspect(m_ratio)))
    , m_done(new OrvatAppBarTextAction(QStringLiteral("完成")))
{
    setObjectName(QStringLiteral("cover-crop-page"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    column->addWidget(m_editor, 1);

    auto *chipsHolder = new QWidget;
    auto *chips = new QHBoxLayout(chipsHolder);
    chips->setContentsMargins(12, 0, 12, 0);
    chips->setSpacing(8);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const QString &option : creatorCoverCropRatios()) {
        auto *chip = new QPushButton(option);
        chip->setObjectName(QStringLiteral("cover-crop-ratio"));
        chip->setCheckable(true);
        chip->setChecked(option == m_ratio);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; background: %2; border: 1px solid %3;"
                " border-radius: 14px; padding: 4px 12px; }"
                "QPushButton:checked { color: white; background: %4; border-color: %4; }")
                .arg(OrvatColors::text.name(), OrvatColors::surface.name(),
                     OrvatColors::outline.name(), OrvatColors::brand.name()));
        group->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, option] { chooseRatio(option); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    auto *chipScroll = new QScrollArea;
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(48);
    chipScroll->setWidget(chipsHolder);
    column->addWidget(chipScroll);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("裁剪封面"), body);
    m_done->setObjectName(QStringLiteral("cover-crop-done"));
    connect(m_done, &QAbstractButton::clicked, this, &CoverCropPage::finish);
    scaffold->appBar()->addTrailingWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

QAbstractButton *CoverCropPage::doneButton() const
{
    return m_done;
}

void CoverCropPage::chooseRatio(const QString &ratio)
{
    const std::optional<qreal> aspect = coverCropAspect(ratio);
    if (!aspect || !isCreatorCoverCropRatio(ratio))
        return;
    m_ratio = ratio;
    m_editor->setAspect(*aspect);
    // Keeps the chips right when this is called without a click. setChecked does not emit clicked,
    // so it cannot call back into this method.
    for (QAbstractButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->text() == ratio);
}

void CoverCropPage::finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_done->setEnabled(false);
    // The crop and ratio are taken now, so moving the picture while the work runs does not alter
    // the result.
    spawn(finishing(QPointer<CoverCropPage>(this), m_source, m_editor->cropRect(), m_ratio),
          QStringLiteral("mine.cover_crop.finish"));
}

// The arguments are held by value in the coroutine, so the work does not depend on the page. The
// page may be gone after the await, so self is tested before it is touched.
QCoro::Task<> CoverCropPage::finishing(QPointer<CoverCropPage> self, QByteArray source, QRectF crop,
                                       QString ratio)
{
    QByteArray png;
    try {
        auto cropping = cropCoverPngInBackground(std::move(source), crop);
        png = co_await std::move(cropping);
    } catch (...) {
        // No image is the failure: the toast below says so.
    }
    if (!self)
        co_return;
    // Reset on success and failure alike, so that after a failed crop "完成" can be pressed again.
    self->m_finishing = false;
    self->m_done->setEnabled(true);
    if (png.isEmpty()) {
        OrvatToast::show(self, QStringLiteral("图片裁剪失败，请重新选择"));
        co_return;
    }
    closePushedPage(self, CroppedCover{png, ratio});
}

} // namespace orvat
