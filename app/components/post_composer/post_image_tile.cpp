/*
 * Paints one composer image with its upload state over it, and the button tile that adds more. The
 * setters store what changed, renew the accessible text where it depends on that and ask for a
 * repaint; paintEvent() then builds the picture, veil and state marks from the stored fields
 * alone. Two child buttons lie over the painted area and turn clicks into signals that carry the
 * current image id. A network preview, created when a URL first arrives, takes the place of the
 * locally decoded picture while it is visible.
 */
#include "post_image_tile.h"

#include "app/components/common/buttons/thumbnail_remove_button.h"
#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>

namespace orvat {

namespace {

// Shared by the picture's clip and the add tile's outline. The retry button's focus border repeats
// the 12 in its style sheet, so both have to change together.
constexpr qreal cornerRadius = 12;

QPainterPath roundedTile(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

} // namespace

PostImageTile::PostImageTile(QWidget *parent)
    : QWidget(parent)
    , m_remove(new ThumbnailRemoveButton(QStringLiteral("删除图片"), this))
    , m_retry(new QPushButton(QStringLiteral("点击重试"), this))
{
    setObjectName(QStringLiteral("post-image-tile"));
    // The tile itself never takes keyboard focus; that is left to the child buttons.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_remove->setObjectName(QStringLiteral("post-image-remove"));
    // The lambda reads m_id at click time, so a tile that setImage() has given another image
    // reports the new id without a new connection.
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_id); });
    // Transparent: the tile paints the refresh icon and text beneath it, so
    // the button is the tap target and what a screen reader presses.
    m_retry->setObjectName(QStringLiteral("post-image-retry"));
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setAccessibleDescription(QStringLiteral("图片上传失败"));
    // Only the focus border of this button is ever visible. paintEvent() draws no focus mark, so
    // without this rule a keyboard user could not see where the focus is.
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: transparent; }"
                       "QPushButton:focus { border: 2px solid #1E5E44; border-radius: 12px; }"));
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, [this] { emit retryRequested(m_id); });
    // Qt holds back the resize event of a hidden widget until it is shown, so the children are
    // placed here directly as well.
    setFixedSize(m_side, m_side);
    placeChildren();
}

// Reads the size first and asks for a scaled decode only when a side exceeds `limit`. With 480, a
// 1920 x 1080 picture comes out as 480 x 270 and a 300 x 200 one keeps its size. Bytes that cannot
// be decoded give a null image, which paintEvent() skips.
QImage PostImageTile::decodeThumbnail(const QByteArray &bytes, int limit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file. The size used for scaling is the one before
    // rotation, but the limit is a square, so a picture whose sides swap still fits.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Scaled while decoding: a 1920-wide photo never lands whole in memory.
    if (size.isValid() && (size.width() > limit || size.height() > limit)) {
        size.scale(limit, limit, Qt::KeepAspectRatio);
        // Integer scaling can round a very thin picture down to nothing: 10000 x 10 would become
        // 480 x 0. Raising each side to at least 1 keeps the size valid.
        reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

void PostImageTile::setImage(const ComposerImage &image, int position)
{
    // Progress and state updates may arrive with the same bytes, and the comparison spares them a
    // decode. A null picture also counts as new, so bytes that failed to decode are tried again on
    // each call.
    const bool newPicture = image.bytes != m_bytes || m_picture.isNull();
    m_id = image.id;
    m_position = position;
    if (newPicture) {
        m_bytes = image.bytes;
        m_picture = decodeThumbnail(m_bytes, decodeLimit);
    }
    m_state = image.state;
    m_progress = image.progress;
    m_error = image.error.value_or(QString());
    // The retry button covers the whole tile, so it may show only in the failed state; otherwise
    // it would take the taps meant for the preview.
    m_retry->setVisible(m_state == ComposerImageState::failed);
    m_retry->setEnabled(m_actionsEnabled);
    m_remove->setEnabled(m_actionsEnabled);
    updateAccessibleText();
    update();
}

void PostImageTile::setProgress(double progress)
{
    // An exact comparison is enough here, as it only saves a repaint when the same value is
    // reported twice.
    if (progress == m_progress)
        return;
    m_progress = progress;
    updateAccessibleText();
    update();
}

void PostImageTile::setPreviewUrl(const QString &url)
{
    if (url == m_previewUrl)
        return;
    m_previewUrl = url;
    if (url.isEmpty()) {
        if (m_preview)
            m_preview->hide();
    } else {
        // The preview widget is made once and then reused: a later URL only changes its address,
        // and an empty one hides it.
        if (!m_preview) {
            m_preview = new OrvatNetworkImage(url, this);
            m_preview->setFit(ImageFit::Cover);
            // Lets clicks fall through to the tile, whose mouseReleaseEvent() emits
            // previewTapped().
            m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Children created later are stacked on top, so the preview has to go below the two
            // buttons to keep them visible and clickable.
            m_preview->lower();
        } else {
            m_preview->setAddress(url);
        }
        m_preview->show();
        // A preview that was just created has no useful geometry yet, and no resize event follows
        // to set it.
        placeChildren();
    }
    updateAccessibleText();
    update();
}

void PostImageTile::setSide(int side)
{
    if (side == m_side)
        return;
    m_side = side;
    setFixedSize(side, side);
    updateGeometry();
}

void PostImageTile::setActionsEnabled(bool enabled)
{
    // Kept as well as applied, because setImage() sets the buttons from it again and
    // mouseReleaseEvent() checks it before reporting a tap.
    m_actionsEnabled = enabled;
    m_remove->setEnabled(enabled);
    m_retry->setEnabled(enabled);
}

QSize PostImageTile::sizeHint() const
{
    return {m_side, m_side};
}

QString PostImageTile::stateText() const
{
    switch (m_state) {
    case ComposerImageState::queued:
        return QStringLiteral("等待上传");
    case ComposerImageState::uploading:
        return QStringLiteral("图片正在上传");
    case ComposerImageState::failed:
        return QStringLiteral("图片上传失败");
    case ComposerImageState::uploaded:
        break;
    }
    return {};
}

// Position is zero-based and spoken from one, so position 0 reads "图片 1". A percentage is added
// only strictly between 0 and 1: an upload at 0.456 reads "图片正在上传 46%", one at 0 just "图片正在上传".
void PostImageTile::updateAccessibleText()
{
    setAccessibleName(QStringLiteral("图片 ") + QString::number(m_position + 1));
    QString description = stateText();
    if (m_state == ComposerImageState::uploading && m_progress > 0 && m_progress < 1)
        description += QStringLiteral(" ") + QString::number(int(std::round(m_progress * 100))) +
                       QStringLiteral("%");
    if (m_state == ComposerImageState::failed && !m_error.isEmpty())
        description += QStringLiteral("：") + m_error;
    // stateText() is empty for an uploaded image because nothing is painted over it, so the spoken
    // text is set separately.
    if (m_state == ComposerImageState::uploaded)
        description = QStringLiteral("已上传");
    setAccessibleDescription(description);
}

void PostImageTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

// Runs on construction, on each resize and when a preview is shown. The remove button must end up
// above the retry button, which fills the tile; otherwise a press in the corner of a failed image
// would retry instead of remove.
void PostImageTile::placeChildren()
{
    const int side = ThumbnailRemoveButton::side;
    m_remove->setGeometry(width() - side - 4, 4, side, side);
    m_remove->raise();
    m_retry->setGeometry(0, 0, width(), height());
    m_remove->raise();
    if (m_preview)
        m_preview->setGeometry(rect());
}

void PostImageTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tile counts as a cancelled press. Without a visible preview, or while
    // actions are off, the event goes to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_preview && m_preview->isVisible() && m_actionsEnabled) {
        emit previewTapped(m_id);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PostImageTile::paintEvent(QPaintEvent *)
{
    ++m_paints;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    const QPainterPath clip = roundedTile(box);
    // Everything painted after this, the veil included, is cut to the rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(rect(), OrvatColors::outline);
    // A visible preview covers the tile as a child widget, so the local picture is not drawn
    // beneath it.
    const bool previewShown = m_preview && m_preview->isVisible();
    if (!previewShown && !m_picture.isNull()) {
        // Cover fit: the shorter side fills the tile.
        const QSizeF scaled =
            QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // The offsets are zero or negative. A 480 x 270 picture on a 104 tile scales to about 185
        // x 104 and starts near x = -40, so the clip cuts both sides equally.
        const QRectF target((box.width() - scaled.width()) / 2,
                            (box.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.drawImage(target, m_picture);
    }
    // An uploaded picture stays undimmed. The uploaded case in the switch below is therefore not
    // reached and only completes the enum.
    if (m_state == ComposerImageState::uploaded)
        return;
    // About 45 % black, so the white marks stay readable on a bright picture.
    painter.fillRect(rect(), QColor(0, 0, 0, 0x73));
    painter.setPen(Qt::white);
    QFont font = orvatFont(12, 500);
    painter.setFont(font);
    const QPointF centre = box.center();
    switch (m_state) {
    case ComposerImageState::queued:
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("等待上传"));
        break;
    case ComposerImageState::uploading: {
        // Small tiles get a smaller ring: 28 on a 104 tile, 20 on a 60 one.
        const qreal ring = std::min<qreal>(28, box.width() / 3);
        const QRectF ringBox(centre.x() - ring / 2, centre.y() - ring / 2, ring, ring);
        painter.setPen(QPen(QColor(255, 255, 255, 0x55), 3));
        painter.drawEllipse(ringBox);
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        if (m_progress > 0 && m_progress < 1) {
            // drawArc() counts in sixteenths of a degree from three o'clock, counterclockwise. 90
            // * 16 is therefore the top and a negative span runs clockwise; a progress of 0.25
            // spans -1440, a quarter turn.
            painter.drawArc(ringBox, 90 * 16, -int(std::round(m_progress * 360 * 16)));
        } else {
            // No figure yet: a quarter arc stands for "under way".
            painter.drawArc(ringBox, 90 * 16, -90 * 16);
        }
        break;
    }
    case ComposerImageState::failed: {
        // The icon ends at the tile's centre and the caption starts 4 below it, so the two never
        // overlap. A 104 tile gives the full 24.
        const qreal glyph = std::min<qreal>(24, box.width() / 4);
        paintOrvatGlyph(painter, OrvatGlyph::Refresh,
                        QRectF(centre.x() - glyph / 2, centre.y() - glyph, glyph, glyph),
                        Qt::white);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, centre.y() + 4, box.width(), 20), Qt::AlignHCenter,
                         QStringLiteral("点击重试"));
        break;
    }
    case ComposerImageState::uploaded:
        break;
    }
}

PostImageAddTile::PostImageAddTile(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("post-image-add"));
    // Serves as both the button's accessible name and the caption that paintEvent() draws.
    setText(QStringLiteral("添加图片"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(m_side, m_side);
}

void PostImageAddTile::setSide(int side)
{
    if (side == m_side)
        return;
    m_side = side;
    setFixedSize(side, side);
    updateGeometry();
}

QSize PostImageAddTile::sizeHint() const
{
    return {m_side, m_side};
}

void PostImageAddTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 px outline on whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(
        QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, hasFocus() ? 2 : 1));
    painter.setBrush(isEnabled() ? OrvatColors::pageBackground : OrvatColors::outline);
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    const QColor ink = isEnabled() ? OrvatColors::secondaryText : QColor(0xB0, 0xB4, 0xB1);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    // Moved up by 10 to leave room for the caption: on a 104 tile the plus is centred at y = 42
    // and the text box starts at 58.
    const QPointF centre(box.center().x(), box.center().y() - 10);
    painter.drawLine(centre + QPointF(-10, 0), centre + QPointF(10, 0));
    painter.drawLine(centre + QPointF(0, -10), centre + QPointF(0, 10));
    painter.setPen(ink);
    painter.setFont(orvatFont(12));
    painter.drawText(QRectF(0, centre.y() + 16, box.width(), 20), Qt::AlignHCenter, text());
}

} // namespace orvat
