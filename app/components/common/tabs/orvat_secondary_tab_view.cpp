/*
 * Joins a tab bar and a page view through one shared controller. Choosing a tab stores it in
 * m_target, marks it in the bar and animates the controller; the page view then reports pages
 * through onPageChanged(), which holds back those passed on the way. A drag sets no target, so its
 * pages are reported as they become the nearest. m_current is the last index reported, which can
 * lag behind the marked tab while an animation runs.
 */
#include "orvat_secondary_tab_view.h"

#include "orvat_page_controller.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace orvat {

// The initialisers depend on the member order: the bar and the page view take the controller, and
// m_current reads the page view.
OrvatSecondaryTabView::OrvatSecondaryTabView(const QStringList &labels,
                                             OrvatPageView::PageBuilder pageBuilder,
                                             int initialIndex, OrvatPageController *controller,
                                             QWidget *parent)
    : QWidget(parent)
    , m_controller(controller ? controller : new OrvatPageController(initialIndex, this))
    , m_ownsController(controller == nullptr)
    , m_tabBar(new OrvatSecondaryTabBar(labels, initialIndex, m_controller,
                                        OrvatTabBarLayout::Compact, this))
    , m_pageView(new OrvatPageView(int(labels.size()), std::move(pageBuilder), m_controller, this))
    , m_current(m_pageView->currentPage())
{
    setObjectName(QStringLiteral("orvat_secondary_tab_view"));
    // The page view may have clamped the start, or a given controller may stand elsewhere: index 9
    // with three labels becomes 2 in the bar too.
    m_tabBar->setSelectedIndex(m_current);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_pageView, 1);

    connect(m_tabBar, &OrvatSecondaryTabBar::tabSelected, this,
            &OrvatSecondaryTabView::setCurrentIndex);
    connect(m_pageView, &OrvatPageView::pageChanged, this, &OrvatSecondaryTabView::onPageChanged);

    const auto addShortcut = [this](QKeySequence keys, int step) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Counts from the target, so two quick presses on page 0 lead to page 2. Steps past either
        // end are refused by setCurrentIndex().
        connect(shortcut, &QShortcut::activated, this,
                [this, step] { setCurrentIndex(m_target.value_or(m_current) + step); });
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

OrvatSecondaryTabView::~OrvatSecondaryTabView() = default;

void OrvatSecondaryTabView::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_pageView->pageCount() || !m_controller)
        return;
    if (index == m_target.value_or(m_current))
        return;
    // Set before the animation starts, because onPageChanged() compares against it while the pages
    // move.
    m_target = index;
    // The label turns bold at once; the pages follow.
    m_tabBar->setSelectedIndex(index);
    m_controller->animateToPage(index);
}

void OrvatSecondaryTabView::setClock(Clock *clock)
{
    m_tabBar->setClock(clock);
    // A controller given by the caller keeps the caller's clock.
    if (m_ownsController && m_controller)
        m_controller->setClock(clock);
}

void OrvatSecondaryTabView::onPageChanged(int index)
{
    // Pages passed on the way to a chosen tab are not changes of their own.
    if (m_target && *m_target != index && m_controller && m_controller->isAnimating())
        return;
    // The target counts as reached once it is the nearest page, about half a page before the
    // animation ends.
    m_target.reset();
    // Happens when a move is undone: tab 2 is chosen on page 0, the pages are caught at page 1 and
    // dragged back. Nothing changed for listeners, but the bar still marks tab 2.
    if (index == m_current) {
        m_tabBar->setSelectedIndex(index);
        return;
    }
    m_current = index;
    m_tabBar->setSelectedIndex(index);
    emit currentChanged(index);
}

} // namespace orvat
