#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace orvat {

class NavigatorStack;
class NavigatorView;
class Router;
class RouteTree;
struct ShellNode;

// Where goBranch takes a branch: back to the page it showed last, or to its
// initial location (its navigator returns to its root page).
enum class BranchLocation { Current, Initial };

// The handle of a stateful shell on screen: which branch shows, and each
// branch's own navigator. Lives as long as the shell's page.
class StatefulShell : public QObject
{
    Q_OBJECT
public:
    ~StatefulShell() override;

    int currentIndex() const { return m_index; }
    int branchCount() const { return static_cast<int>(m_branches.size()); }
    NavigatorStack *branchNavigator(int index) const;
    QString initialLocation(int index) const;
    // The location of the current branch's top page.
    QString location() const;

    // Shows branch `index` (through the redirects, like any navigation), and
    // drops root pages above the shell. Out-of-range indexes are ignored.
    void goBranch(int index, BranchLocation where = BranchLocation::Current);

signals:
    void currentIndexChanged(int index);
    void locationChanged(const QString &location);

private:
    friend class Router;
    friend class PageFactory;
    StatefulShell(Router *router, const ShellNode *node);

    QPointer<Router> m_router;
    std::shared_ptr<const RouteTree> m_tree; // keeps m_node alive
    const ShellNode *m_node;
    std::vector<NavigatorStack *> m_branches;
    QList<QPointer<NavigatorView>> m_views;
    int m_index = 0;
    int m_reportedIndex = -1;
    QString m_reportedLocation;
};

} // namespace orvat
