/*
 * Turns navigation requests into changes on the page stacks of the root navigator and of the shell
 * branches. start() makes a request the one in flight, runNavigation() awaits its redirects, and
 * apply() edits the stacks, after which finish() emits the signals and completes the tasks of
 * pushers. Popping runs no redirects: popPage() may await the page's leave guard and then removes
 * the page itself. The serial and intent counters tell a resumed coroutine whether its work is
 * still wanted. Requests made while apply() edits the stacks are queued, and finish() starts them
 * once the edit is done.
 */
#include "router.h"

#include "framework/async/later_turn.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"
#include "navigator_stack.h"
#include "navigator_view.h"
#include "page_factory.h"
#include "redirect_resolver.h"

#include <stdexcept>

namespace orvat {

namespace {
const QString kLogTag = QStringLiteral("orvat.router");

enum class NavigationKind { Go, Push, Replace, PushReplacement, GoBranch, Refresh };

// A page a navigation wants on a navigator: a route's page, the shell, or the error page.
struct Wanted
{
    // With node set this is a route's page and with shell set the shell; with both null, build()
    // makes the error page from state.
    const RouteNode *node = nullptr;
    const ShellNode *shell = nullptr;
    RouteState state;
};

// When the resolution carries no parsed location, the raw uri stands in for the path and the query
// stays empty.
RouteState errorState(const Resolution &resolution)
{
    RouteState state;
    state.uri = resolution.uri;
    state.path = resolution.location ? resolution.location->path() : resolution.uri;
    if (resolution.location)
        state.query = resolution.location->query();
    state.extra = resolution.extra;
    state.error = resolution.error;
    return state;
}

// Decides which pages reconcile() may keep. A shell matches by its node alone, so it survives a go
// between its branches. A route's page must also have the same uri, so "/item/1" does not match
// "/item/2". The extra is not compared, and a wanted error page matches nothing, so it is built
// anew.
bool sameRecord(const PageRecord &record, const Wanted &wanted)
{
    if (wanted.shell)
        return record.shellNode == wanted.shell;
    return wanted.node && record.node == wanted.node && !record.isError() &&
           record.state.uri == wanted.state.uri;
}
} // namespace

struct Router::Request
{
    NavigationKind kind = NavigationKind::Go;
    QString location; // empty for a deferred refresh
    std::any extra;
    // Set for push and pushReplacement only; whoever drops the request must settle it, or the
    // caller awaits for ever.
    std::optional<PendingResult> completion;
    QPointer<StatefulShell> shell;
    int branch = -1;
    bool restoreBranch = false;
};

// Both pointers are null when there is no page to act on. The record is owned by the stack's list,
// so the pointer is good only until that page is removed.
struct Router::PopTarget
{
    NavigatorStack *stack = nullptr;
    PageRecord *record = nullptr;
};

struct Router::Private
{
    Router *q;
    RouterConfig config;
    RedirectRules rules;
    std::optional<PageFactory> pages;
    // Bumping this makes a runNavigation() that is already waiting give up when it resumes, since
    // its own number no longer matches.
    quint64 serial = 0; // every resolution started, refreshes included
    // popPage() compares this after a leave guard has answered; a refresh does not change it, so
    // it does not by itself cancel the pop.
    quint64 intent = 0; // the user's navigations only
    std::optional<Request> inFlight;
    // True while apply() edits the stacks: start() and refresh() then queue their request, and
    // popPage() refuses.
    bool applying = false;
    bool disposing = false;
    std::vector<Request> deferred;
    // Results wait here until the stacks are consistent, because completing one may resume code
    // that calls back into the router.
    std::vector<std::pair<PendingResult, std::any>> settlements;
    std::vector<RouteError> failures;
    QString reportedLocation;

    std::vector<std::unique_ptr<PageRecord>> &records(NavigatorStack *stack) const
    {
        return stack->m_records;
    }

    // Logs at once but only queues the signal; finish() emits it after the stacks have changed.
    void fail(const RouteError &error)
    {
        config.logger.log(
            kLogTag,
            QStringLiteral("navigation_failed kind=%1").arg(RouteError::kindName(error.kind)));
        failures.push_back(error);
    }

    std::unique_ptr<PageRecord> build(const Wanted &wanted, NavigatorStack *stack)
    {
        if (wanted.shell)
            return pages->shell(wanted.shell, stack);
        if (wanted.node)
            return buildPage(wanted.node, wanted.state, stack);
        return pages->errorPage(wanted.state, stack);
    }

    // The factory can answer with an error page instead of the route's page; its error is then
    // reported like a failed navigation.
    std::unique_ptr<PageRecord> buildPage(const RouteNode *node, RouteState state,
                                          NavigatorStack *stack)
    {
        auto record = pages->page(node, std::move(state), stack);
        if (record->isError())
            fail(*record->state.error);
        return record;
    }

    // Takes a page off for good: its widget goes, its pusher gets `value`.
    void dispose(std::unique_ptr<PageRecord> record, std::any value)
    {
        // The shell's branches are emptied first, top page down, through this same method, so a
        // push still waiting inside a branch resolves empty.
        if (record->shell) {
            StatefulShell *shell = record->shell.release();
            for (NavigatorStack *branch : shell->m_branches) {
                auto &pages = records(branch);
                while (!pages.empty()) {
                    auto page = std::move(pages.back());
                    pages.pop_back();
                    dispose(std::move(page), {});
                }
            }
            for (const auto &view : std::as_const(shell->m_views)) {
                if (view)
                    view->deleteLater();
            }
            // The shell object lives on until its deferred deletion, so its link to the router is
            // cut now.
            shell->m_router = nullptr;
            shell->deleteLater();
        }
        if (record->widget) {
            record->widget->hide();
            record->widget->deleteLater();
        }
        // Only queued here; settle() hands the value over later.
        if (record->completion)
            settlements.emplace_back(*record->completion, std::move(value));
    }

    // The stack must not be empty. The record leaves the list before it is disposed of, so the
    // list no longer shows a page that is going.
    void removeTop(NavigatorStack *stack, std::any value)
    {
        auto &pages = records(stack);
        auto record = std::move(pages.back());
        pages.pop_back();
        stack->m_dirty = true;
        dispose(std::move(record), std::move(value));
    }

    // Keeps the longest prefix of pages that are already what is wanted.
    void reconcile(NavigatorStack *stack, const std::vector<Wanted> &wanted)
    {
        // With pages A, B, C and wanted A, B, D, keep ends at 2: C is removed, D is built, and A
        // and B keep their widgets and state.
        auto &pages = records(stack);
        std::size_t keep = 0;
        while (keep < pages.size() && keep < wanted.size() &&
               sameRecord(*pages[keep], wanted[keep]))
            ++keep;
        // Nothing differs, so the stack is not marked dirty and notify() emits no changed() for
        // it.
        if (keep == pages.size() && keep == wanted.size())
            return;
        // Pages go from the top down, so the kept prefix is not touched.
        while (pages.size() > keep)
            removeTop(stack, {});
        for (std::size_t i = keep; i < wanted.size(); ++i)
            pages.push_back(build(wanted[i], stack));
        stack->m_dirty = true;
    }

    void applyGo(const Resolution &resolution)
    {
        std::vector<Wanted> rootPages;
        std::vector<Wanted> branchPages;
        const RouteMatch *match = resolution.match ? &*resolution.match : nullptr;
        if (!match) {
            rootPages.push_back({nullptr, nullptr, errorState(resolution)});
        } else {
            // The shell goes first on the root navigator; the front() lookup further down relies
            // on this.
            if (match->shell)
                rootPages.push_back({nullptr, match->shell, {}});
            for (std::size_t i = 0; i < match->levels.size(); ++i) {
                const RouteNode *node = match->levels[i].node;
                const bool leaf = i + 1 == match->levels.size();
                // A parent route without a builder only groups its children and gets no page. The
                // leaf is wanted even without one, so that the location ends in some page.
                if (!node->builder && !leaf)
                    continue;
                Wanted page{node, nullptr,
                            match->stateAt(i, *resolution.location, resolution.extra)};
                // Inside a shell, a route with the Nearest navigator lands in the matched branch,
                // while one marked Root covers the whole shell.
                if (match->shell && node->navigator == PageNavigator::Nearest)
                    branchPages.push_back(std::move(page));
                else
                    rootPages.push_back(std::move(page));
            }
        }
        reconcile(q->m_root, rootPages);
        // With no branch pages, as when only a Root page was matched, the branch stacks and the
        // current index stay as they were. The other branches are not touched in either case.
        if (match && match->shell && !branchPages.empty()) {
            StatefulShell *shell = records(q->m_root).front()->shell.get();
            reconcile(shell->m_branches[match->branch], branchPages);
            shell->m_index = match->branch;
        }
    }

    // The navigator a pushed page goes on: its shell branch when that shell is
    // on top of the root navigator, else the root navigator.
    std::pair<NavigatorStack *, StatefulShell *> pushTarget(const RouteMatch &match) const
    {
        const RouteNode *leaf = match.levels.back().node;
        auto &root = records(q->m_root);
        // With a root stack of shell and dialog page, the shell is not on top, so even a branch
        // route's page goes on the root navigator, above the dialog.
        if (match.shell && leaf->navigator == PageNavigator::Nearest && !root.empty() &&
            root.back()->shellNode == match.shell) {
            StatefulShell *shell = root.back()->shell.get();
            return {shell->m_branches[match.branch], shell};
        }
        return {q->m_root, nullptr};
    }

    void applyPush(Request &request, const Resolution &resolution)
    {
        // An unmatched location puts its error page on the root navigator, whatever shell is
        // showing.
        NavigatorStack *target = q->m_root;
        StatefulShell *shell = nullptr;
        std::unique_ptr<PageRecord> page;
        if (!resolution.match) {
            page = pages->errorPage(errorState(resolution), target);
        } else {
            std::tie(target, shell) = pushTarget(*resolution.match);
            const RouteMatch &match = *resolution.match;
            page = buildPage(match.levels.back().node,
                             match.leafState(*resolution.location, resolution.extra), target);
        }

        PopTarget old;
        // A plain push leaves old empty, which turns off all the removal below.
        if (request.kind != NavigationKind::Push)
            old = currentTop();
        // The old page stays if it is a shell, or if it is the last page of a stack other than the
        // target, since removing it would leave that stack empty. Replacing the only page of a
        // branch with a root page therefore keeps the branch page underneath; with two pages in
        // the branch, the upper one goes.
        const bool removeOld =
            old.record && !old.record->shell && (old.stack == target || old.stack->depth() > 1);
        if (request.kind == NavigationKind::Replace && removeOld) {
            // The old page's pusher now waits for the new page. The old record must lose its
            // completion before removeTop(), which would otherwise settle it with an empty value.
            page->completion = std::move(old.record->completion);
            old.record->completion.reset();
        } else {
            page->completion = request.completion;
        }
        if (removeOld)
            removeTop(old.stack, {});
        records(target).push_back(std::move(page));
        target->m_dirty = true;
        if (shell)
            shell->m_index = resolution.match->branch;
    }

    void applyGoBranch(const Request &request, const Resolution &resolution)
    {
        auto &root = records(q->m_root);
        // An index of root.size() means the shell is no longer on the root navigator.
        std::size_t shellAt = root.size();
        for (std::size_t i = 0; i < root.size(); ++i) {
            if (request.shell && root[i]->shell.get() == request.shell.data())
                shellAt = i;
        }
        // The branch is shown as it stands only if its shell is still there and the redirects let
        // its top location through unchanged. In any other case the answer is applied as a go.
        const bool restore = request.restoreBranch && shellAt < root.size() && resolution.match &&
                             !resolution.redirected && resolution.uri == request.location;
        if (!restore) {
            applyGo(resolution);
            return;
        }
        // Pages covering the shell are removed: with the shell at 0 and three root pages, two go.
        // The branch's own pages are not rebuilt.
        while (root.size() > shellAt + 1)
            removeTop(q->m_root, {});
        request.shell->m_index = request.branch;
    }

    void applyRefresh(const Resolution &resolution, const Request &request)
    {
        const PageRecord *top = q->topRecord();
        if (!top)
            return;
        // A pop does not cancel a refresh in flight, so the top page can differ from the one the
        // refresh was started for.
        if (top->state.uri != request.location) {
            // The page it was run for has gone meanwhile: judge the new one.
            deferred.push_back(Request{NavigationKind::Refresh});
            return;
        }
        // Nothing is rebuilt when the location still leads to the page shown, or when an error
        // page would show the same kind of error again. An error page whose location now matches
        // is replaced.
        const bool stays = resolution.uri == top->state.uri && !resolution.redirected;
        const bool sameError =
            top->isError() && resolution.error && top->state.error->kind == resolution.error->kind;
        if (stays && (resolution.match ? !top->isError() : sameError))
            return;
        applyGo(resolution);
    }

    // Finds the page the user sees: the top of the shell's current branch if a shell is on top,
    // else the top of the root. Unlike popTarget(), it also returns the last page of a stack.
    PopTarget currentTop() const
    {
        auto &root = records(q->m_root);
        if (root.empty())
            return {};
        PageRecord *top = root.back().get();
        if (top->shell) {
            NavigatorStack *branch = top->shell->m_branches[top->shell->m_index];
            if (!records(branch).empty())
                return {branch, records(branch).back().get()};
        }
        return {q->m_root, top};
    }

    // Drops the user's navigation in flight (a refresh in flight stays).
    quint64 supersede()
    {
        // Raised even with nothing in flight, so a pop waiting on its leave guard learns that
        // something newer was asked for.
        ++intent;
        if (inFlight && inFlight->kind != NavigationKind::Refresh) {
            if (inFlight->completion)
                settlements.emplace_back(*inFlight->completion, std::any{});
            inFlight.reset();
            ++serial;
        }
        return intent;
    }

    void settle()
    {
        // The list is moved out first, because a resumed pusher may navigate and queue new
        // settlements while this loop runs.
        auto pending = std::move(settlements);
        settlements.clear();
        for (auto &[result, value] : pending)
            result.complete(std::move(value));
    }

    // After a change: signals, navigations asked for during it, then resumed pushers.
    void finish()
    {
        q->notify();
        // Failures and deferred requests are moved out before use, so handlers can add new ones
        // without disturbing the loops.
        auto failed = std::move(failures);
        failures.clear();
        for (const RouteError &error : failed)
            emit q->navigationFailed(error);
        auto later = std::move(deferred);
        deferred.clear();
        for (Request &request : later) {
            // A deferred refresh has no location; refresh() picks the target now, when the top
            // page or the navigation in flight is known.
            if (request.kind == NavigationKind::Refresh && request.location.isEmpty())
                q->refresh();
            else
                q->start(std::move(request));
        }
        settle();
    }
};

Router::Router(RouterConfig config, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
    , m_root(new NavigatorStack(this, this))
{
    d->q = this;
    m_root->setObjectName(QStringLiteral("root-navigator"));
    // Each navigation copies the rules, so the shared pointer keeps the tree alive for a redirect
    // that is still running when the router goes.
    d->rules.tree = std::make_shared<const RouteTree>(config.routes);
    d->rules.global = config.redirect;
    d->rules.limit = config.redirectLimit;
    // The tree has been built from the routes, so they are not kept in the stored configuration.
    config.routes.clear();
    d->config = std::move(config);
    d->pages.emplace(this, d->rules.tree, d->config.errorBuilder, d->config.logger);
    // Comes last because the navigation needs the rules, the factory and the root stack.
    go(d->config.initialLocation);
}

Router::~Router()
{
    // Set before anything is torn down, so that from here on new navigations, refreshes and pops
    // are turned away.
    d->disposing = true;
    ++d->serial;
    if (d->inFlight && d->inFlight->completion)
        d->settlements.emplace_back(*d->inFlight->completion, std::any{});
    d->inFlight.reset();
    // Queued requests will not be started any more, so their pushers must be answered with an
    // empty value here.
    for (Request &request : d->deferred) {
        if (request.completion)
            d->settlements.emplace_back(*request.completion, std::any{});
    }
    d->deferred.clear();
    auto &root = d->records(m_root);
    while (!root.empty())
        d->removeTop(m_root, {});
    // Pushers resume once this router is gone, so none of them finds it half destroyed.
    runOnLaterTurn([pending = std::move(d->settlements)]() mutable {
        for (auto &[result, value] : pending)
            result.complete(std::move(value));
    });
}

// The nearest ancestor carrying the property decides. The result is null if that router has been
// deleted meanwhile.
Router *Router::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kRouterProperty);
        if (value.isValid())
            return value.value<QPointer<Router>>();
    }
    return nullptr;
}

// The pointer is good only until the stacks next change; code that waits in between keeps the
// record's id and looks it up again.
PageRecord *Router::topRecord() const
{
    return d->currentTop().record;
}

QString Router::location() const
{
    const PageRecord *top = topRecord();
    return top ? top->state.uri : QString();
}

QWidget *Router::topPage() const
{
    const PageRecord *top = topRecord();
    return top ? top->widget.data() : nullptr;
}

std::optional<RouteState> Router::currentState() const
{
    const PageRecord *top = topRecord();
    if (!top)
        return std::nullopt;
    return top->state;
}

// Also true while a refresh waits for its redirects.
bool Router::isNavigating() const
{
    return d->inFlight.has_value();
}

StatefulShell *Router::shell() const
{
    const auto &root = d->records(m_root);
    // Searches from the top down, so a shell covered by other root pages is found too.
    for (auto it = root.rbegin(); it != root.rend(); ++it) {
        if ((*it)->shell)
            return (*it)->shell.get();
    }
    return nullptr;
}

void Router::go(const QString &location, std::any extra)
{
    start(Request{NavigationKind::Go, location, std::move(extra)});
}

QCoro::Task<std::any> Router::push(const QString &location, std::any extra)
{
    PendingResult result;
    start(Request{NavigationKind::Push, location, std::move(extra), result});
    return result.wait();
}

void Router::replace(const QString &location, std::any extra)
{
    start(Request{NavigationKind::Replace, location, std::move(extra)});
}

QCoro::Task<std::any> Router::pushReplacement(const QString &location, std::any extra)
{
    PendingResult result;
    start(Request{NavigationKind::PushReplacement, location, std::move(extra), result});
    return result.wait();
}

void Router::goBranch(StatefulShell *shell, int index, BranchLocation where)
{
    // An index outside the shell's branches is ignored.
    if (index < 0 || index >= shell->branchCount())
        return;
    Request request{NavigationKind::GoBranch};
    request.shell = shell;
    request.branch = index;
    const auto &pages = d->records(shell->m_branches[index]);
    // A branch with pages is asked for by its top page's location, so the redirects judge it again
    // before it is shown. An empty branch starts at its initial location.
    if (where == BranchLocation::Current && !pages.empty()) {
        request.location = pages.back()->state.uri;
        request.extra = pages.back()->state.extra;
        request.restoreBranch = true;
    } else {
        request.location = shell->initialLocation(index);
    }
    start(std::move(request));
}

void Router::refresh()
{
    if (d->disposing)
        return;
    // The top page may be changing at this moment, so the location to refresh is chosen later, in
    // finish().
    if (d->applying) {
        d->deferred.push_back(Request{NavigationKind::Refresh});
        return;
    }
    if (d->inFlight) {
        // The answer under way was computed from what has just changed: ask again.
        spawn(runNavigation(QPointer<Router>(this), ++d->serial), QStringLiteral("router.refresh"),
              d->config.logger);
        return;
    }
    const PageRecord *top = topRecord();
    if (!top)
        return;
    start(Request{NavigationKind::Refresh, top->state.uri, top->state.extra});
}

// When the router is going, the request is answered empty at once; while an edit is under way, it
// is queued.
void Router::start(Request request)
{
    if (d->disposing) {
        if (request.completion)
            request.completion->complete();
        return;
    }
    if (d->applying) {
        d->deferred.push_back(std::move(request));
        return;
    }
    // Must come before inFlight is overwritten, or the dropped push would lose its completion
    // unanswered.
    if (request.kind != NavigationKind::Refresh)
        d->supersede();
    d->inFlight = std::move(request);
    spawn(runNavigation(QPointer<Router>(this), ++d->serial), QStringLiteral("router.navigate"),
          d->config.logger);
    d->settle();
}

// Static with a guarded pointer because the router may be deleted while the redirects are awaited.
// The request must already be in inFlight when this runs.
QCoro::Task<> Router::runNavigation(QPointer<Router> self, quint64 serial)
{
    // Copies are taken because inFlight may be replaced or reset before the redirects answer.
    RedirectRules rules = self->d->rules;
    QString location = self->d->inFlight->location;
    std::any extra = self->d->inFlight->extra;
    std::function<bool()> stillWanted = [self, serial] {
        return self && !self->d->disposing && self->d->serial == serial;
    };
    const Resolution resolution = co_await resolveLocation(std::move(rules), std::move(location),
                                                           std::move(extra), stillWanted);
    // A matching serial also means inFlight still holds this request: whatever drops or replaces
    // it raises the serial.
    if (!stillWanted())
        co_return;
    // Taken out before apply(), so that navigations started by signal handlers find nothing in
    // flight.
    Request request = std::move(*self->d->inFlight);
    self->d->inFlight.reset();
    self->apply(std::move(request), resolution);
}

// Builders and other code called during the edit may ask for navigations; the applying flag queues
// these until finish().
void Router::apply(Request request, const Resolution &resolution)
{
    d->applying = true;
    if (resolution.error)
        d->fail(*resolution.error);
    const bool redirectedPush = request.kind != NavigationKind::Go &&
                                request.kind != NavigationKind::GoBranch &&
                                request.kind != NavigationKind::Refresh && resolution.redirected;
    if (redirectedPush) {
        // A redirect guards the location pushed: follow it as a go.
        if (request.completion)
            d->settlements.emplace_back(*request.completion, std::any{});
        d->applyGo(resolution);
    } else {
        switch (request.kind) {
        case NavigationKind::Go:
            d->applyGo(resolution);
            break;
        case NavigationKind::Push:
        case NavigationKind::Replace:
        case NavigationKind::PushReplacement:
            d->applyPush(request, resolution);
            break;
        case NavigationKind::GoBranch:
            d->applyGoBranch(request, resolution);
            break;
        case NavigationKind::Refresh:
            d->applyRefresh(resolution, request);
            break;
        }
    }
    d->applying = false;
    d->finish();
}

// A branch gives up a page only if it has more than one. With a single branch page and root pages
// [home, shell], the target is the shell itself; with the shell alone there is no target.
Router::PopTarget Router::popTarget() const
{
    auto &root = d->records(m_root);
    if (root.empty())
        return {};
    PageRecord *top = root.back().get();
    if (top->shell) {
        NavigatorStack *branch = top->shell->m_branches[top->shell->m_index];
        if (d->records(branch).size() > 1)
            return {branch, d->records(branch).back().get()};
    }
    if (root.size() > 1)
        return {m_root, top};
    return {};
}

bool Router::canPop() const
{
    return popTarget().record != nullptr;
}

QCoro::Task<bool> Router::pop(std::any value, PopMode mode)
{
    return popPage(QPointer<Router>(this), std::move(value), mode);
}

QCoro::Task<bool> Router::popPage(QPointer<Router> self, std::any value, PopMode mode)
{
    if (!self || self->d->applying || self->d->disposing)
        co_return false;
    PopTarget target = self->popTarget();
    // A page whose guard is still being asked is not asked a second time.
    if (!target.record || target.record->guardRunning)
        co_return false;
    // The id is remembered rather than the pointer, because the record may be freed during the
    // steps below.
    const quint64 id = target.record->id;
    const quint64 intent = self->d->supersede();
    // This may resume a dropped pusher, whose code can delete the router or change the stacks, so
    // both are checked again.
    self->d->settle();
    if (!self)
        co_return false;
    target = self->popTarget();
    if (!target.record || target.record->id != id)
        co_return false;

    if (mode == PopMode::AskLeaveGuard && target.record->leaveGuard) {
        target.record->guardRunning = true;
        // A copy keeps the callable alive while it is awaited, even if the page or its guard goes
        // in the meantime.
        const LeaveGuard guard = target.record->leaveGuard;
        bool allowed = false;
        std::exception_ptr failure;
        try {
            allowed = co_await guard();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (failure)
            self->d->config.logger.log(
                kLogTag,
                QStringLiteral("leave_guard_failed error=%1").arg(exceptionLogText(failure)));
        // Looked up again by id, since the page may be gone or no longer on top. The flag must be
        // cleared after a refusal too, or the page could not be popped again.
        if (PageRecord *record = self->findRecord(id))
            record->guardRunning = false;
        // A guard that threw leaves allowed false, so the page stays. A changed intent means that
        // another navigation or pop began while the guard was deciding.
        if (!allowed || self->d->intent != intent || self->d->applying || self->d->disposing)
            co_return false;
        target = self->popTarget();
        if (!target.record || target.record->id != id)
            co_return false;
    }
    self->d->removeTop(target.stack, std::move(value));
    self->d->finish();
    co_return true;
}

QCoro::Task<bool> Router::back()
{
    return backAction(QPointer<Router>(this));
}

// With nothing to pop, the signal is emitted and no guard is asked, so a guard on the last page
// does not hold back backUnhandled().
QCoro::Task<bool> Router::backAction(QPointer<Router> self)
{
    if (!self || self->d->disposing)
        co_return false;
    if (!self->canPop()) {
        emit self->backUnhandled();
        co_return false;
    }
    co_return co_await popPage(self, {}, PopMode::AskLeaveGuard);
}

PageRecord *Router::findRecord(quint64 id) const
{
    for (const auto &record : d->records(m_root)) {
        if (record->id == id)
            return record.get();
        if (!record->shell)
            continue;
        for (NavigatorStack *branch : record->shell->m_branches) {
            for (const auto &page : d->records(branch)) {
                if (page->id == id)
                    return page.get();
            }
        }
    }
    return nullptr;
}

bool Router::setLeaveGuard(const QWidget *widget, LeaveGuard guard)
{
    // The innermost page holding the widget: a branch page sits inside the shell's page.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        for (const auto &record : d->records(m_root)) {
            PageRecord *match = record->widget == w ? record.get() : nullptr;
            if (record->shell) {
                for (NavigatorStack *branch : record->shell->m_branches) {
                    for (const auto &page : d->records(branch)) {
                        if (page->widget == w)
                            match = page.get();
                    }
                }
            }
            if (match) {
                // An empty guard is stored in the same way, and popPage() then skips the question.
                match->leaveGuard = std::move(guard);
                return true;
            }
        }
    }
    return false;
}

// Fills the route's full pattern: "/item/:id" with id set to 7 gives the segments item and 7.
// Parameters the pattern does not use are ignored.
QString Router::namedLocation(const QString &name, const QHash<QString, QString> &parameters,
                              const QueryItems &query) const
{
    const RouteNode *node = d->rules.tree->named(name);
    if (!node)
        throw std::invalid_argument("no route named " + name.toStdString());
    QStringList segments;
    for (const QString &segment : node->pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!segment.startsWith(QLatin1Char(':'))) {
            segments << segment;
            continue;
        }
        const auto value = parameters.constFind(segment.mid(1));
        if (value == parameters.cend())
            throw std::invalid_argument("route " + name.toStdString() + " needs parameter " +
                                        segment.mid(1).toStdString());
        segments << *value;
    }
    return RouteLocation::build(segments, query);
}

void Router::notify()
{
    if (d->disposing)
        return;
    // Guarded copies are collected first, because a signal handler may change the stacks or delete
    // one of these objects while the loops run.
    QList<QPointer<NavigatorStack>> stacks{m_root};
    QList<QPointer<StatefulShell>> shells;
    for (const auto &record : d->records(m_root)) {
        if (!record->shell)
            continue;
        shells << record->shell.get();
        for (NavigatorStack *branch : record->shell->m_branches)
            stacks << branch;
    }
    for (const auto &stack : std::as_const(stacks)) {
        if (stack && stack->m_dirty) {
            // Cleared before emitting, so a change made by a handler marks the stack dirty again
            // and is not lost.
            stack->m_dirty = false;
            emit stack->changed();
        }
    }
    for (const auto &shell : std::as_const(shells)) {
        if (shell && shell->m_index != shell->m_reportedIndex) {
            // The reported value is stored before the signal, so a nested notify() does not
            // announce the same index twice.
            shell->m_reportedIndex = shell->m_index;
            emit shell->currentIndexChanged(shell->m_index);
        }
        if (shell && shell->location() != shell->m_reportedLocation) {
            shell->m_reportedLocation = shell->location();
            emit shell->locationChanged(shell->m_reportedLocation);
        }
    }
    const QString current = location();
    if (current != d->reportedLocation) {
        d->reportedLocation = current;
        emit locationChanged(current);
    }
}

} // namespace orvat
