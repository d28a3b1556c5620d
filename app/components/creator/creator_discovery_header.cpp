/*
 * Builds a page header: a back button on the left, a centred title with an optional icon above a
 * wrapping subtitle, and an optional widget on the right. The constructor creates the widgets once
 * and ends with applyFonts(), which changeEvent() runs again when the header's font changes. A
 * click on the back button is only passed on as backRequested, so leaving the page is up to
 * whoever connects to it.
 */
#include "creator_discovery_header.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/home/home_text_scale.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kSideBox = 48;
constexpr int kTitleIconSize = 22;
constexpr int kIconGap = 8;

// Only WindowText is changed in a copy of the label's palette, so its other colours stay.
// PlainText makes markup in a title or subtitle appear as typed instead of being rendered.
void paintText(QLabel *label, QColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
}

// A fixed 48 x 48 box, the child centred in it.
QWidget *sideBox(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedSize(kSideBox, kSideBox);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the child to the layout also makes the box its parent. Without a child the empty box
    // still takes its space.
    if (child)
        layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// The labels read m_title and m_subtitle because the parameters have been moved from by then.
// Members are initialised in declaration order, so the class has to declare both strings before
// the labels.
CreatorDiscoveryHeader::CreatorDiscoveryHeader(QString title, QString subtitle, QIcon titleIcon,
                                               QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_back(new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("返回")))
    , m_titleLabel(new OrvatLabel(m_title))
    , m_subtitleLabel(new OrvatLabel(m_subtitle))
    , m_trailing(trailing)
    , m_titleIcon(std::move(titleIcon))
{
    setObjectName(QStringLiteral("creator_discovery_header"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_back->setObjectName(QStringLiteral("creator_discovery_back"));
    connect(m_back, &QAbstractButton::clicked, this, &CreatorDiscoveryHeader::backRequested);

    m_titleLabel->setObjectName(QStringLiteral("creator_discovery_title"));
    m_titleLabel->setAccessibleName(m_title);
    paintText(m_titleLabel, OrvatColors::text);
    m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_subtitleLabel->setObjectName(QStringLiteral("creator_discovery_subtitle"));
    m_subtitleLabel->setAccessibleName(m_subtitle);
    m_subtitleLabel->setWordWrap(true);
    paintText(m_subtitleLabel, OrvatColors::secondaryText);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(kIconGap);
    // This stretch and the one after the title share the spare width equally, which keeps icon and
    // title together in the middle.
    titleRow->addStretch(1);
    // The icon label exists only for a non-null icon, so applyFonts() has to test the pointer.
    if (!m_titleIcon.isNull()) {
        m_iconLabel = new OrvatLabel;
        m_iconLabel->setObjectName(QStringLiteral("creator_discovery_title_icon"));
        m_iconLabel->setFixedSize(kTitleIconSize, kTitleIconSize);
        // Decoration: the title says it all.
        m_iconLabel->setAccessibleName(QString());
        titleRow->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    }
    titleRow->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);

    auto *centre = new QVBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(4);
    centre->addLayout(titleRow);
    centre->addWidget(m_subtitleLabel);

    auto *row = new QHBoxLayout(this);
    // Margins and side boxes take 16 + 96 px, so a 360 px wide header leaves 248 for the centre
    // column.
    row->setContentsMargins(8, 12, 8, 12);
    row->setSpacing(0);
    row->addWidget(sideBox(m_back, this), 0, Qt::AlignVCenter);
    row->addLayout(centre, 1);
    // The header takes over `trailing` through the box. A null one still gets a box as wide as the
    // back button's, without which the title would move off centre.
    row->addWidget(sideBox(m_trailing, this), 0, Qt::AlignVCenter);

    applyFonts();
}

void CreatorDiscoveryHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // applyFonts() sets fonts on the labels and not on the header itself, so it does not set off
    // this event again.
    if (event->type() == QEvent::FontChange)
        applyFonts();
}

void CreatorDiscoveryHeader::applyFonts()
{
    // The sizes are worked out from the base values each time, so repeated calls do not add up: a
    // scale of 1.5 gives 30 and 18.
    const double scale = homeTextScale(this);
    m_titleLabel->setFont(orvatFont(20 * scale, 700));
    m_subtitleLabel->setFont(orvatFont(12 * scale, 400));
    // The title shrinks to what its row leaves; its whole text stays the
    // accessible name.
    const QFontMetrics metrics(m_titleLabel->font());
    m_titleLabel->setMinimumHeight(metrics.height());
    // Reserves one subtitle line at 1.4 times the font height, so a height of 15 gives 21; wrapped
    // text may take more.
    m_subtitleLabel->setMinimumHeight(qRound(QFontMetrics(m_subtitleLabel->font()).height() * 1.4));
    if (m_iconLabel) {
        const qreal ratio = devicePixelRatioF();
        // The icon keeps its 22 px whatever the text scale; the ratio only adds device pixels, 44
        // at ratio 2, to keep it sharp.
        QPixmap pixmap = m_titleIcon.pixmap(QSize(kTitleIconSize, kTitleIconSize), ratio);
        m_iconLabel->setPixmap(pixmap);
    }
    // The vertical policy is Fixed, so the parent layout has to be told to ask for the new size
    // hint.
    updateGeometry();
}

} // namespace orvat
