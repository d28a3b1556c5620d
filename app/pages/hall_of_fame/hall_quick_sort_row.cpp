/*
 * Builds a row of checkable sort buttons inside a scroll area and reports clicks through
 * sortChosen. A click leaves the shown choice as it was; the highlight moves only when
 * setActiveSort is called, which sets m_active and the check marks together. Resizes and font
 * changes end in relayout, which places the buttons by hand, either sharing the width or at their
 * own widths. Font changes pass through restyle first, because the button heights that relayout
 * measures depend on it.
 */
#include "hall_quick_sort_row.h"

#include "app/components/home/home_text_scale.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace orvat {

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kGap = 8;
constexpr int kMinButtonHeight = 44;
constexpr int kButtonPadX = 12;
constexpr QColor kIdleFill{0xEB, 0xEA, 0xE6};
} // namespace

HallQuickSortRow::HallQuickSortRow(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("hall-quick-sort"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size m_row itself: relayout gives it an exact size, and that size
    // decides whether there is anything to scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    m_scroll->setWidget(m_row);
    for (size_t i = 0; i < sorts.size(); ++i) {
        const HomeCreatorSort sort = sorts[i];
        auto *button = new QPushButton(label(sort), m_row);
        button->setObjectName(key(sort));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // A checkable button has already toggled itself when clicked arrives, so the handler puts
        // the marks back. With comprehensive active, a click on followers checks it, the handler
        // unchecks it, and the signal goes out. Clicking the active sort emits as well.
        connect(button, &QPushButton::clicked, this, [this, sort] {
            // The page decides the sort; the buttons only show it.
            setActiveSort(m_active);
            emit sortChosen(sort);
        });
        m_buttons[i] = button;
    }
    // Both calls walk m_buttons and dereference each entry, so they must come after the loop has
    // filled it.
    restyle();
    setActiveSort(HomeCreatorSort::comprehensive);
}

QString HallQuickSortRow::label(HomeCreatorSort sort)
{
    switch (sort) {
    case HomeCreatorSort::followers:
        return QStringLiteral("粉丝最多");
    case HomeCreatorSort::posts:
        return QStringLiteral("作品最多");
    case HomeCreatorSort::recentActivity:
        return QStringLiteral("最近更新");
    default:
        return QStringLiteral("综合推荐");
    }
}

QString HallQuickSortRow::key(HomeCreatorSort sort)
{
    switch (sort) {
    case HomeCreatorSort::followers:
        return QStringLiteral("hall-sort-followers");
    case HomeCreatorSort::posts:
        return QStringLiteral("hall-sort-posts");
    case HomeCreatorSort::recentActivity:
        return QStringLiteral("hall-sort-recentActivity");
    case HomeCreatorSort::newCreator:
        return QStringLiteral("hall-sort-newCreator");
    default:
        return QStringLiteral("hall-sort-comprehensive");
    }
}

// Returns null for a sort that has no button here, such as newCreator.
QPushButton *HallQuickSortRow::button(HomeCreatorSort sort) const
{
    for (size_t i = 0; i < sorts.size(); ++i) {
        if (sorts[i] == sort)
            return m_buttons[i];
    }
    return nullptr;
}

// Emits nothing, so a slot of sortChosen can call it without a loop. A sort outside sorts leaves
// all the buttons unchecked.
void HallQuickSortRow::setActiveSort(HomeCreatorSort sort)
{
    m_active = sort;
    for (size_t i = 0; i < sorts.size(); ++i)
        m_buttons[i]->setChecked(sorts[i] == sort);
}

// At a text scale of 1 this is 224 + 120 = 344 pixels; at 1.5 it is 336 + 120 = 456.
int HallQuickSortRow::sharedWidthThreshold() const
{
    return int(std::ceil(16 * 14 * homeTextScale(this))) + 120;
}

void HallQuickSortRow::restyle()
{
    const double scale = homeTextScale(this);
    for (QPushButton *button : m_buttons) {
        button->setFont(orvatFont(14 * scale, 600));
        // The first arg call fills %1 to %4 in one go; each later call fills the lowest number
        // left, so their order matters. The minimum height excludes padding: 44 - 16 = 28.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                           "border-radius: 22px; padding: %5px %6px; min-height: %7px; }"
                           "QPushButton:checked { background: %3; color: white; }"
                           "QPushButton:hover:!checked { background: #E2E1DC; }"
                           "QPushButton:focus { border: 2px solid %4; }"
                           "QPushButton:checked:focus { border: 2px solid %2; }")
                .arg(kIdleFill.name(), OrvatColors::secondaryText.name(), OrvatColors::brand.name(),
                     OrvatColors::brand.name())
                .arg(kPadY)
                .arg(kButtonPadX)
                .arg(kMinButtonHeight - 2 * kPadY));
    }
}

int HallQuickSortRow::heightForWidth(int) const
{
    // The tallest button sets the height for the whole row, so larger text grows it beyond 8 + 44
    // + 8 = 60.
    int buttonHeight = kMinButtonHeight;
    for (QPushButton *button : m_buttons)
        buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    return 2 * kPadY + buttonHeight;
}

QSize HallQuickSortRow::sizeHint() const
{
    return {390, heightForWidth(390)};
}

void HallQuickSortRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void HallQuickSortRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Restyling sets fonts on the buttons, not on this widget, so it does not bring this event
        // back.
        restyle();
        updateGeometry();
        relayout();
    }
}

void HallQuickSortRow::relayout()
{
    const int inner = std::max(0, width() - 2 * kPadX);
    const int buttonHeight = heightForWidth(width()) - 2 * kPadY;
    m_shared = width() >= sharedWidthThreshold();
    m_scroll->setGeometry(kPadX, kPadY, inner, buttonHeight);
    int x = 0;
    if (m_shared) {
        // At width 390, inner is 358 and each is (358 - 24) / 4 = 83. The buttons start at 0, 91,
        // 182 and 273, and the last is 85 wide.
        const int each = std::max(0, (inner - 3 * kGap) / 4);
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            // The last one takes the rounding's leftover, so the row ends flush.
            const int w = i + 1 == m_buttons.size() ? inner - x : each;
            m_buttons[i]->setGeometry(x, 0, w, buttonHeight);
            x += w + kGap;
        }
        m_row->resize(inner, buttonHeight);
    } else {
        for (QPushButton *button : m_buttons) {
            const int w = button->sizeHint().width();
            button->setGeometry(x, 0, w, buttonHeight);
            x += w + kGap;
        }
        // x has one gap too many after the loop. The row is at least as wide as the viewport.
        m_row->resize(std::max(inner, x - kGap), buttonHeight);
    }
}

} // namespace orvat
