#include "primary_branch_page_view.h"

#include "framework/routing/navigator_view.h"
#include "framework/routing/stateful_shell.h"

#include <cmath>

namespace orvat {

PrimaryBranchPageView::PrimaryBranchPageView(StatefulShell *shell,
                                             const QList<NavigatorView *> &navigators,
                                             QWidget *parent)
    : QWidget(parent)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("primary-branch-page-view"));
    for (NavigatorView *view : navigators) {
        view->setParent(this);
        m_navigators << view;
    }
    m_target = shell ? shell->currentIndex() : 0;
    m_position = m_target;
    if (shell)
        connect(shell, &StatefulShell::currentIndexChanged, this,
                &PrimaryBranchPageView::currentIndexChanged);
    layoutPages();
}

void PrimaryBranchPageView::currentIndexChanged(int index)
{
    if (index == m_target || index < 0 || index >= m_navigators.size())
        return;
    m_target = index;
    if (width() <= 0 || !isVisible()) {
        m_animation.stop();
        m_position = index;
        layoutPages();
        return;
    }
    m_animation.start(m_clock.get(), m_position, index, slideDuration, orvatEaseOutCubic(),
                      [this](qreal value) {
                          m_position = value;
                          layoutPages();
                      });
}

void PrimaryBranchPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void PrimaryBranchPageView::layoutPages()
{
    const int w = width();
    for (int i = 0; i < m_navigators.size(); ++i) {
        NavigatorView *view = m_navigators[i];
        if (!view)
            continue;
        const qreal offset = i - m_position;
        const bool inView = std::abs(offset) < 1.0;
        view->setGeometry(qRound(offset * w), 0, w, height());
        view->setVisible(inView);
    }
}

QWidget *primaryBranchNavigatorContainer(StatefulShell *shell,
                                         const QList<NavigatorView *> &navigators)
{
    return new PrimaryBranchPageView(shell, navigators);
}

} // namespace orvat
