/*
 * Lays out and paints a page's top bar by hand, without a layout of its own. m_title holds the
 * full title, while the label shows as much of it as fits. layoutTitle() is the one place that
 * positions the back button, the actions and the title; it runs when the title is set, an action
 * is added, the bar is resized or the actions ask for a new layout. Only the actions at the end
 * are arranged by a Qt layout, inside their own container.
 */
#include "orvat_secondary_app_bar.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvat {

namespace {
const OrvatTextStyle titleStyle{17, 700, OrvatColors::text};
constexpr int backGlyphSize = 26;
// The back button sits centred in a 56-pixel leading slot.
constexpr int leadingSlot = 56;
constexpr int titleGap = 8;
} // namespace

OrvatSecondaryAppBar::OrvatSecondaryAppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_back(new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("返回"), this))
    , m_actions(new QWidget(this))
    , m_actionsLayout(new QHBoxLayout(m_actions))
    , m_titleLabel(new OrvatLabel(this))
{
    setObjectName(QStringLiteral("orvat_secondary_app_bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Qt no longer clears the background first, so paintEvent() has to cover the whole widget; its
    // two fills do that.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_back->setObjectName(QStringLiteral("orvat_app_bar_back"));
    m_back->setGlyphSize(backGlyphSize);
    connect(m_back, &QAbstractButton::clicked, this, &OrvatSecondaryAppBar::backRequested);

    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(0);
    // A change in an action reaches its container as a layout request, which the bar sees through
    // this filter.
    m_actions->installEventFilter(this);

    m_titleLabel->setObjectName(QStringLiteral("orvat_app_bar_title"));
    m_titleLabel->setFont(titleStyle.font());
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QPalette labelPalette = m_titleLabel->palette();
    labelPalette.setColor(QPalette::WindowText, titleStyle.color);
    m_titleLabel->setPalette(labelPalette);

    // Comes last because it lays out the bar, which needs the children and the title's font in
    // place.
    setTitle(title);
}

void OrvatSecondaryAppBar::setTitle(const QString &title)
{
    m_title = title;
    layoutTitle();
}

void OrvatSecondaryAppBar::setBackIcon(const QIcon &icon)
{
    m_back->setCustomIcon(icon);
}

QAbstractButton *OrvatSecondaryAppBar::backButton() const
{
    return m_back;
}

void OrvatSecondaryAppBar::addTrailingWidget(QWidget *widget)
{
    m_actionsLayout->addWidget(widget, 0, Qt::AlignVCenter);
    m_actions->adjustSize();
    layoutTitle();
}

QSize OrvatSecondaryAppBar::sizeHint() const
{
    // Measures the full title, not the label's text, which may already be elided. The wider side
    // counts twice to keep the title centred: with actions 90 wide and a title of 100 the width is
    // 2 * 90 + 100 + 2 * 8 = 296.
    const int titleWidth = QFontMetrics(m_titleLabel->font()).horizontalAdvance(m_title);
    const int side = std::max(leadingSlot, m_actions->sizeHint().width());
    return {2 * side + titleWidth + 2 * titleGap, preferredHeight};
}

QSize OrvatSecondaryAppBar::minimumSizeHint() const
{
    // Leaves no room for the title, which may be elided away entirely before the buttons are
    // squeezed.
    return {leadingSlot + m_actions->sizeHint().width(), preferredHeight};
}

void OrvatSecondaryAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), barHeight), OrvatColors::surface);
    // The divider is whatever height remains below the bar, one pixel at the preferred height.
    painter.fillRect(QRect(0, barHeight, width(), height() - barHeight), OrvatColors::outline);
}

void OrvatSecondaryAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTitle();
}

bool OrvatSecondaryAppBar::eventFilter(QObject *watched, QEvent *event)
{
    // Actions that change their text or visibility change the room for the title.
    if (watched == m_actions && event->type() == QEvent::LayoutRequest)
        layoutTitle();
    // The event is only observed; it still goes on to the container, whose own layout needs it.
    return QWidget::eventFilter(watched, event);
}

void OrvatSecondaryAppBar::layoutTitle()
{
    const QSize backSize = m_back->sizeHint();
    m_back->setGeometry((leadingSlot - backSize.width()) / 2, (barHeight - backSize.height()) / 2,
                        backSize.width(), backSize.height());

    const QSize actionsSize = m_actions->sizeHint();
    m_actions->setGeometry(width() - actionsSize.width(), (barHeight - actionsSize.height()) / 2,
                           actionsSize.width(), actionsSize.height());

    // Centred on the bar, as wide as the wider side leaves free on both sides.
    const int side = std::max(leadingSlot, actionsSize.width()) + titleGap;
    // In a bar 360 wide with actions 90 wide, each side takes 90 + 8 = 98, which leaves 164 for
    // the title, from 98 to 262 and so centred on 180. A bar too narrow for both sides gives 0,
    // not a negative width.
    const int available = std::max(0, width() - 2 * side);
    const QFontMetrics metrics(m_titleLabel->font());
    m_titleLabel->setText(metrics.elidedText(m_title, Qt::ElideRight, available));
    m_titleLabel->setGeometry(side, 0, available, barHeight);
    // The tooltip carries the full title only while the label shows a shortened one.
    m_titleLabel->setToolTip(m_titleLabel->text() == m_title ? QString() : m_title);
}

} // namespace orvat
