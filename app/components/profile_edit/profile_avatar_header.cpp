/*
 * Paints a button made of a round avatar, a badge on its lower right edge and a caption below. The
 * picture comes either from the child MineAvatar or from a decoded preview that this widget paints
 * itself, and setPreview() hides the child when the preview is usable. avatarRect() is the base of
 * the layout: the child, badge, spinner, caption and focus ring are all placed from it.
 * setUploading() swaps the camera for the spinner and changes the caption, which is also the
 * accessible description.
 */
#include "profile_avatar_header.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/mine/mine_avatar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr int kTopPadding = 20;
constexpr int kCaptionGap = 10;
constexpr int kCaptionHeight = 20;
constexpr int kBottomPadding = 16;
constexpr int kBadge = 28;

} // namespace

ProfileAvatarHeader::ProfileAvatarHeader(QWidget *parent)
    : FocusRingButton(parent)
    , m_avatar(new MineAvatar(avatarSize, this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::surface, 16, this))
{
    // Lets clicks on the spinner, and likewise on the avatar below, reach this button instead of
    // stopping at the child.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    setObjectName(QStringLiteral("edit-profile-avatar"));
    setText(QStringLiteral("更换头像"));
    setAccessibleName(QStringLiteral("更换头像"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleDescription(caption());
}

QSize ProfileAvatarHeader::sizeHint() const
{
    // The height adds up to 20 + 88 + 10 + 20 + 16 = 154. A new constant in the column has to be
    // added here too, as the vertical size is fixed.
    return {240, kTopPadding + avatarSize + kCaptionGap + kCaptionHeight + kBottomPadding};
}

QRect ProfileAvatarHeader::avatarRect() const
{
    return QRect((width() - avatarSize) / 2, kTopPadding, avatarSize, avatarSize);
}

void ProfileAvatarHeader::resizeEvent(QResizeEvent *event)
{
    FocusRingButton::resizeEvent(event);
    m_avatar->setGeometry(avatarRect());
    // The spinner fills the badge's box, so it follows the badge on each resize.
    m_spinner->setGeometry(badgeRect().toAlignedRect());
}

QRectF ProfileAvatarHeader::badgeRect() const
{
    const QRect circle = avatarRect();
    // At width 240 the avatar spans x 76 to 163, as right() is the last pixel inside. The badge
    // then starts at 163 - 28 + 4 = 139 and ends 3 pixels beyond the avatar's box.
    return QRectF(circle.right() - kBadge + 4, circle.bottom() - kBadge + 4, kBadge, kBadge);
}

void ProfileAvatarHeader::setAvatar(const QString &avatarUrl, const QString &name)
{
    m_avatar->set(avatarUrl, name);
}

void ProfileAvatarHeader::setPreview(const QByteArray &bytes)
{
    // The raw bytes are kept for this test, which avoids decoding the same picture again.
    if (bytes == m_previewBytes)
        return;
    m_previewBytes = bytes;
    // fromData gives a null image for bytes it can't decode; the profile's avatar then stays
    // visible, as it does for empty bytes.
    m_preview = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    m_avatar->setVisible(m_preview.isNull());
    update();
}

void ProfileAvatarHeader::setUploading(bool uploading)
{
    if (uploading == m_uploading)
        return;
    // Has to be set before caption() is called below, which reads it. The call changes the look
    // and leaves the button's enabled state as it is.
    m_uploading = uploading;
    m_spinner->setVisible(uploading);
    setAccessibleDescription(caption());
    update();
}

QString ProfileAvatarHeader::caption() const
{
    return m_uploading ? QStringLiteral("正在上传…") : QStringLiteral("选择图片文件");
}

void ProfileAvatarHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect circle = avatarRect();
    if (!m_preview.isNull()) {
        QPainterPath clip;
        clip.addEllipse(QRectF(circle));
        painter.save();
        painter.setClipPath(clip);
        // Scales to cover the circle and lets the clip cut the rest: a 400 by 200 picture becomes
        // 176 by 88.
        const QSize scaled = m_preview.size().scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // QRect::center() rounds down for even sizes, hence the + 1. At width 240 the centre is
        // 119, so a 176 wide picture starts at 119 - 88 + 1 = 32 and is centred on 120, the
        // avatar's true middle.
        const QRect target(circle.center().x() - scaled.width() / 2 + 1,
                           circle.center().y() - scaled.height() / 2 + 1, scaled.width(),
                           scaled.height());
        painter.drawImage(target, m_preview);
        painter.restore();
    }

    const QRectF badge = badgeRect();
    painter.setPen(QPen(OrvatColors::surface, 2));
    painter.setBrush(isEnabled() ? OrvatColors::brand : OrvatColors::secondaryText);
    painter.drawEllipse(badge);
    // Leaves a 14 by 12 box for the camera; the body takes the lower 10 and the three lines form
    // the hump on top.
    const QRectF glyph = badge.adjusted(7, 8, -7, -8);
    if (!m_uploading) {
        // A small camera: the body and its lens.
        painter.setPen(QPen(OrvatColors::surface, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(glyph.adjusted(0, 2, 0, 0), 2, 2);
        painter.drawEllipse(glyph.center() + QPointF(0, 1), 3, 3);
        painter.drawLine(QPointF(glyph.center().x() - 3, glyph.top() + 2),
                         QPointF(glyph.center().x() - 1.5, glyph.top()));
        painter.drawLine(QPointF(glyph.center().x() - 1.5, glyph.top()),
                         QPointF(glyph.center().x() + 1.5, glyph.top()));
        painter.drawLine(QPointF(glyph.center().x() + 1.5, glyph.top()),
                         QPointF(glyph.center().x() + 3, glyph.top() + 2));
    }

    painter.setFont(orvatFont(13, 500));
    painter.setPen(m_uploading ? OrvatColors::secondaryText : OrvatColors::brand);
    const QRect captionBox(0, circle.bottom() + kCaptionGap, width(), kCaptionHeight);
    painter.drawText(captionBox, Qt::AlignCenter, caption());

    // The ring is drawn 4 pixels outside the avatar, which leaves a gap between the two.
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(circle).adjusted(-4, -4, 4, 4));
    }
}

} // namespace orvat
