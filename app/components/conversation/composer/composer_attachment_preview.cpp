/*
 * Shows a staged attachment as a row of thumbnail, name, size and buttons, and passes clicks on as
 * signals. setDraft() fills the row; the thumbnail decodes the picture once in setSource() and
 * settles m_look there, so painting only draws what was decided. setSending() swaps the send
 * button for a spinner and blocks removal. The draft itself is not kept, so running its onDiscard
 * is left to the caller.
 */
#include "composer_attachment_preview.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
constexpr int kThumb = 36;
constexpr qreal kRadius = 5;
} // namespace

ComposerAttachmentThumbnail::ComposerAttachmentThumbnail(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kThumb, kThumb);
}

void ComposerAttachmentThumbnail::setSource(const ImBinarySource &source, bool isImage)
{
    // Reset first, so a previous picture does not linger. An image without a path keeps the file
    // look, as there is nothing to decode.
    m_image = {};
    m_look = Look::file;
    if (isImage && source.hasPath()) {
        QImageReader reader(source.path);
        // Applies the orientation recorded in the picture. The size read next is the one before
        // that turn, which is also what setScaledSize() works on.
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // A format that cannot tell its size up front is decoded at full size instead.
        if (size.isValid()) {
            // Decoded small: only the thumbnail is needed.
            const qreal dpr = devicePixelRatioF();
            // Covers the square in device pixels: at a ratio of 2, a 4000 by 3000 photo is decoded
            // to 96 by 72, whose shorter side fills the 72 needed.
            const QSize target =
                size.scaled(QSize(kThumb, kThumb) * dpr, Qt::KeepAspectRatioByExpanding);
            // Only ever shrinks; a 20 by 20 picture is decoded as it is and enlarged when painted.
            if (target.width() < size.width())
                reader.setScaledSize(target);
        }
        m_image = reader.read();
        m_look = m_image.isNull() ? Look::broken : Look::image;
    }
    setAccessibleDescription(m_look == Look::image    ? QStringLiteral("图片")
                             : m_look == Look::broken ? QStringLiteral("图片无法显示")
                                                      : QStringLiteral("文件"));
    update();
}

void ComposerAttachmentThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    if (m_look == Look::image) {
        painter.setClipPath(clip);
        const QSizeF image = m_image.size();
        // The larger factor makes the picture cover the box, and the overhang is cut equally on
        // both sides. For 96 by 72 in the 35 by 35 box the scale is 35 / 72, so the part shown is
        // 72 by 72 and starts at x = 12.
        const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF source(
            QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2),
            shown);
        painter.drawImage(box, m_image, source);
        return;
    }
    // Background shared by the broken and file marks; a picture has returned before this point.
    painter.fillPath(clip, QColor(0xF0, 0xF2, 0xF1));
    QPen pen(OrvatColors::secondaryText, 1.5);
    painter.setPen(pen);
    if (m_look == Look::broken) {
        // A frame with a crack through it.
        const QRectF frame = box.adjusted(9, 10, -9, -10);
        painter.drawRect(frame);
        painter.drawLine(frame.topLeft() + QPointF(4, 0), frame.center());
        painter.drawLine(frame.center(), frame.bottomRight() - QPointF(4, 0));
        return;
    }
    // A page with a folded corner.
    const QRectF page = box.adjusted(11, 8, -11, -8);
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - 5, page.top());
    outline.lineTo(page.right(), page.top() + 5);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    painter.drawPath(outline);
    // These two lines meet 5 in from the right edge and 5 down, and close the triangle of the fold
    // against the cut corner.
    painter.drawLine(QPointF(page.right() - 5, page.top()),
                     QPointF(page.right() - 5, page.top() + 5));
    painter.drawLine(QPointF(page.right() - 5, page.top() + 5),
                     QPointF(page.right(), page.top() + 5));
}

ComposerAttachmentPreview::ComposerAttachmentPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("im_desktop_attachment_preview"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);
    m_thumbnail = new ComposerAttachmentThumbnail(this);
    row->addWidget(m_thumbnail);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new OrvatLabel(this);
    m_size = new OrvatLabel(this);
    QPalette secondary = m_size->palette();
    secondary.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_size->setPalette(secondary);
    texts->addWidget(m_name);
    texts->addWidget(m_size);
    // The stretch gives spare width to the texts and keeps the buttons at the right edge.
    row->addLayout(texts, 1);
    m_send = new QPushButton(QStringLiteral("发送"), this);
    m_send->setObjectName(QStringLiteral("im_desktop_attachment_send_button"));
    m_send->setAccessibleName(QStringLiteral("发送"));
    row->addWidget(m_send);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 18, this);
    // Takes the send button's preferred size, so the swap in setSending() does not shift the rest
    // of the row. The button must already have its text for this hint to be right.
    m_spinner->setFixedSize(m_send->sizeHint());
    m_spinner->setAccessibleName(QStringLiteral("正在发送"));
    m_spinner->hide();
    row->addWidget(m_spinner);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("im_desktop_attachment_remove_button"));
    m_remove->setText(QStringLiteral("✕"));
    m_remove->setToolTip(QStringLiteral("移除附件"));
    m_remove->setAccessibleName(QStringLiteral("移除附件"));
    m_remove->setAutoRaise(true);
    row->addWidget(m_remove);
    // Clicks change nothing here; the owner decides and calls setSending() itself.
    connect(m_send, &QPushButton::clicked, this, &ComposerAttachmentPreview::sendRequested);
    connect(m_remove, &QToolButton::clicked, this, &ComposerAttachmentPreview::removeRequested);
}

void ComposerAttachmentPreview::setDraft(const ComposerAttachmentDraft &draft)
{
    m_thumbnail->setSource(draft.source, draft.isImage);
    m_name->setText(draft.source.name);
    m_name->setToolTip(draft.source.name);
    m_size->setText(formatComposerAttachmentSize(draft.source.size));
    // Comes last because it reads the formatted size back from its label, giving for example
    // "a.png 1.5 KB".
    setAccessibleName(draft.source.name + QLatin1Char(' ') + m_size->text());
}

void ComposerAttachmentPreview::setSending(bool sending)
{
    m_send->setVisible(!sending);
    m_spinner->setVisible(sending);
    // Hiding alone would still let a click() from code send the attachment; a disabled button
    // ignores it.
    m_send->setEnabled(!sending);
    m_remove->setEnabled(!sending);
}

QString ComposerAttachmentPreview::nameText() const
{
    return m_name->text();
}

QString ComposerAttachmentPreview::sizeText() const
{
    return m_size->text();
}

} // namespace orvat
