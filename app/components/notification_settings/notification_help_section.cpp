/*
 * Lays out one help topic as an icon beside a title and a wrapping body inside a card. The
 * constructor creates both labels without a parent through textLabel(), and the layouts then hand
 * them to the card's content widget. The section itself only holds the card, in a layout without
 * margins. The getters read the texts back from the labels.
 */
#include "notification_help_section.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_section_card.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

namespace {

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(font);
    // The palette is copied, changed and set back, so the label's other colour roles stay as they
    // were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

NotificationHelpSection::NotificationHelpSection(const QIcon &icon, const QString &title,
                                                 const QString &body, QWidget *parent)
    : QWidget(parent)
    , m_title(textLabel(title, orvatFont(15, 600), OrvatColors::text))
    , m_body(textLabel(body, orvatFont(14), OrvatColors::secondaryText))
{
    setObjectName(QStringLiteral("notification-help-") + title);
    // Lets the reader mark and copy the body with the mouse.
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_body->setAccessibleName(body);
    m_title->setAccessibleName(title);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *iconLabel = new OrvatLabel;
    iconLabel->setFixedSize(20, 20);
    iconLabel->setPixmap(icon.pixmap(QSize(20, 20)));
    // Top alignment keeps the icon beside the title when the body wraps over several lines.
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(m_title);
    texts->addWidget(m_body);
    // The stretch gives the texts the width left after the 20-pixel icon and the 12-pixel gap, and
    // the labels wrap within it.
    row->addLayout(texts, 1);

    auto *card = new MineSectionCard({content});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    setAccessibleName(title);
    setAccessibleDescription(body);
}

QString NotificationHelpSection::title() const
{
    return m_title->text();
}

QString NotificationHelpSection::body() const
{
    return m_body->text();
}

} // namespace orvat
