#pragma once

#include "router_config.h"
#include "stateful_shell.h"

#include <QObject>
#include <QPointer>
#include <any>
#include <memory>

namespace orvat {

class NavigatorStack;
struct PageRecord;
struct Resolution;

// A page's answer to "may the user leave?", consulted by pop and the back action.
using LeaveGuard = std::function<QCoro::Task<bool>()>;

enum class PopMode {
    AskLeaveGuard, // the top page's leave guard may refuse
    Force,         // pop without asking (the page has settled it itself)
};

// A declarative router: the route table, redirects, the root navigator and
// stateful shells. Every navigation runs the redirects first; when a newer
// navigation starts before an asynchronous redirect answers, the older one is
// dropped (a dropped push resolves empty). refresh() re-runs the redirects for
// the current location.
//
// The router owns the pages it builds and deletes them (deleteLater) when they
// leave their navigator, or when the router goes.
class Router : public QObject
{
    Q_OBJECT
public:
    // Throws std::invalid_argument on a malformed route table. Starts at
    // config.initialLocation at once.
    explicit Router(RouterConfig config, QObject *parent = nullptr);
    ~Router() override;

    // The router whose page (or view) holds `widget`, or null.
    static Router *of(const QWidget *widget);

    // The top page's location; empty until the first navigation lands.
    QString location() const;
    // The top page (of the current branch inside a shell), or null.
    QWidget *topPage() const;
    // The top page's state (error pages included), nothing before the first landing.
    std::optional<RouteState> currentState() const;
    // True while a navigation waits for an asynchronous redirect.
    bool isNavigating() const;

    // Replaces the stacks with the pages of `location` (a shell keeps its other
    // branches; pages it can reuse stay).
    void go(const QString &location, std::any extra = {});
    // Pushes `location`'s page on the navigator it belongs to and resolves with
    // the value it is popped with, or empty when it goes without one (removed by
    // a go, dropped by a newer navigation, its router gone). A push that a
    // redirect turns elsewhere acts as go() and resolves empty.
    QCoro::Task<std::any> push(const QString &location, std::any extra = {});
    // Replaces the top page; the new page answers the old one's push.
    void replace(const QString &location, std::any extra = {});
    // Replaces the top page; the old page's push resolves empty, the new one resolves this.
    QCoro::Task<std::any> pushReplacement(const QString &location, std::any extra = {});

    bool canPop() const;
    // Pops the top page of the current navigator with `value`; false when there
    // is nothing to pop, the leave guard refused, or a newer navigation came first.
    QCoro::Task<bool> pop(std::any value = {}, PopMode mode = PopMode::AskLeaveGuard);
    // The user's back action: pop, or backUnhandled() when there is nothing to pop.
    QCoro::Task<bool> back();

    // A location from a route name, path parameters (encoded here) and query.
    // Throws std::invalid_argument for an unknown name or a missing parameter.
    QString namedLocation(const QString &name, const QHash<QString, QString> &parameters = {},
                          const QueryItems &query = {}) const;

    NavigatorStack *rootNavigator() const { return m_root; }
    // The shell on the root navigator, if one is there.
    StatefulShell *shell() const;

    // Installs (or with an empty guard, removes) the leave guard of the page that
    // holds `widget`. False when `widget` is on no page of this router.
    bool setLeaveGuard(const QWidget *widget, LeaveGuard guard);

public slots:
    // Re-runs the redirects: for the navigation in flight, else for the current location.
    void refresh();

signals:
    void locationChanged(const QString &location);
    void navigationFailed(const orvat::RouteError &error);
    // A back action found nothing to pop (the app may offer to quit).
    void backUnhandled();

private:
    friend class StatefulShell;
    struct Private;
    struct Request;
    struct PopTarget;

    void start(Request request);
    void goBranch(StatefulShell *shell, int index, BranchLocation where);
    static QCoro::Task<> runNavigation(QPointer<Router> self, quint64 serial);
    static QCoro::Task<bool> popPage(QPointer<Router> self, std::any value, PopMode mode);
    static QCoro::Task<bool> backAction(QPointer<Router> self);

    void apply(Request request, const Resolution &resolution);
    PopTarget popTarget() const;
    PageRecord *topRecord() const;
    PageRecord *findRecord(quint64 id) const;
    void notify();

    std::unique_ptr<Private> d;
    NavigatorStack *m_root;
};

} // namespace orvat
