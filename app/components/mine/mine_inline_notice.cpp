/*
 * Shows a word-wrapped message with an optional icon on a rounded tint. One color serves both
 * parts: the constructor puts it at full strength in the message's palette, and paintEvent reuses
 * it at low opacity for the background.
 */
#include "mine_inline_notice.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvat {

MineInlineNotice::MineInlineNotice(const QString &message, const QIcon &icon, const QColor &color,
                                   QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_icon(new OrvatLabel(this))
    , m_message(new OrvatLabel(this))
{
    setObjectName(QStringLiteral("mine_inline_notice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    m_icon->setFixedSize(18, 18);
    // A hidden widget takes no room in the layout, so without an icon the message starts right at
    // the 12 pixel padding, with no 18 pixel gap.
    if (!icon.isNull())
        m_icon->setPixmap(icon.pixmap(QSize(18, 18)));
    else
        m_icon->hide();
    m_icon->setAccessibleName(QString());
    m_message->setWordWrap(true);
    m_message->setFont(orvatFont(13, 500));
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, color);
    m_message->setPalette(palette);
    m_message->setText(message);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_message, 1);
}

QString MineInlineNotice::message() const
{
    return m_message->text();
}

void MineInlineNotice::setMessage(const QString &message)
{
    m_message->setText(message);
}

// The base widget paints nothing here, and the child labels draw themselves afterwards, on top of
// the tint.
void MineInlineNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::withOpacity(m_color, 0.08));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace orvat
