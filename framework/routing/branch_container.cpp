/*
 * Stacks the branch navigators and lets the shell's current index choose the visible one, at
 * construction and on each later change.
 */
#include "branch_container.h"

#include "navigator_view.h"
#include "stateful_shell.h"

#include <QStackedLayout>

namespace orvat {

BranchContainer::BranchContainer(StatefulShell *shell, const QList<NavigatorView *> &navigators,
                                 QWidget *parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("shell-branch-container"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The list order must match the shell's branch indexes, since the layout selects by position.
    // The pages are added before an index is set, because QStackedLayout ignores one it has no
    // page for.
    for (NavigatorView *navigator : navigators)
        m_layout->addWidget(navigator);
    m_layout->setCurrentIndex(shell->currentIndex());
    connect(shell, &StatefulShell::currentIndexChanged, m_layout, &QStackedLayout::setCurrentIndex);
}

} // namespace orvat
