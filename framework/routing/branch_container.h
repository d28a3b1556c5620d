#pragma once

#include <QList>
#include <QWidget>

class QStackedLayout;

namespace orvat {

class NavigatorView;
class StatefulShell;

// The plain layout of a shell's branch navigators: only the current one shows;
// the others keep their pages and state.
class BranchContainer : public QWidget
{
    Q_OBJECT
public:
    BranchContainer(StatefulShell *shell, const QList<NavigatorView *> &navigators,
                    QWidget *parent = nullptr);

private:
    QStackedLayout *m_layout;
};

} // namespace orvat
