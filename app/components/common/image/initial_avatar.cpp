/*
 * Reduces a name to one character and paints it on a filled disc. The widget stores only that
 * character, so it repaints when the character changes, not whenever the name does.
 */
#include "initial_avatar.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>
#include <algorithm>

namespace orvat {

QString avatarInitial(const QString &name, const QString &blank)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return blank;
    // Such a character takes two UTF-16 units, and left(1) would cut it in half.
    if (trimmed.size() > 1 && trimmed.at(0).isHighSurrogate())
        return trimmed.left(2);
    return trimmed.left(1).toUpper();
}

void paintInitialAvatar(QPainter &painter, const QRectF &disc, const QString &initial)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(disc);
    painter.setPen(OrvatColors::brand);
    // The letter scales with the disc: a height of 40 asks for size 16.8.
    painter.setFont(orvatFont(disc.height() * 0.42, 600));
    painter.drawText(disc, Qt::AlignCenter, initial);
    painter.restore();
}

InitialAvatarBox::InitialAvatarBox(QWidget *parent)
    : QWidget(parent)
    , m_initial(avatarInitial(QString()))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InitialAvatarBox::setName(const QString &name)
{
    const QString initial = avatarInitial(name);
    if (initial == m_initial)
        return;
    m_initial = initial;
    update();
}

void InitialAvatarBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal side = std::min(width(), height());
    QRectF disc(0, 0, side, side);
    // A 60 by 40 widget gets a disc of 40 starting at x 10.
    disc.moveCenter(QRectF(rect()).center());
    paintInitialAvatar(painter, disc, m_initial);
}

} // namespace orvat
