/*
 * Runs the provider graph at run time: marks elements stale, rebuilds them, delivers listener
 * calls and disposes what nobody uses. A state change bumps the element's version and marks
 * everything downstream; finish() then pulls listened elements up to date through ensureFresh()
 * and rebuild(), and runs queued callbacks once the graph is settled. m_depth and m_flushing hold
 * back nested flushes, so changes made during an update join the outer one. Elements that lose
 * their last user are queued and looked at again in a later event-loop pass, and teardown disposes
 * dependents before their dependencies.
 */
#include "provider_container.h"

#include "framework/logging/exception_log_text.h"

#include <QMetaObject>
#include <algorithm>

namespace orvat {

using detail::ElementBase;
using Freshness = ElementBase::Freshness;

namespace {} // namespace

// ---- element, handles ----

namespace detail {

ElementBase::~ElementBase()
{
    // Handles are shared and can outlive the element; the cleared pointer turns a later release()
    // into a no-op.
    m_handle->element = nullptr;
}

void ElementBase::enqueue(std::function<void()> callback)
{
    m_container->m_queue.push_back(std::move(callback));
}

void ElementBase::stateChanged()
{
    m_container->stateChanged(*this);
}

void ElementBase::release(const std::shared_ptr<ElementHandle> &handle)
{
    if (handle && handle->element)
        handle->element->m_container->releaseHold(*handle->element);
}

void ContainerAccess::addPlainOverride(ProviderContainer &c, const void *provider,
                                       ElementFactory factory)
{
    // emplace leaves an existing entry alone and reports false, so a second override of the same
    // provider address throws instead of replacing the first.
    if (!c.m_overrides.emplace(provider, std::move(factory)).second)
        throw std::logic_error("provider overridden twice");
}

} // namespace detail

void KeepAliveLink::close()
{
    if (m_state && m_state->element)
        m_state->element->container().releaseKeepAlive(*m_state);
    m_state.reset();
}

void ProviderSubscription::close()
{
    if (!m_listener)
        return;
    // The element is null once the provider was disposed; then there is nothing to unlink and the
    // listener is just dropped.
    if (ElementBase *element = m_listener->element)
        element->container().removeListener(*m_listener);
    m_listener.reset();
}

// ---- Ref ----

detail::RefState &Ref::requireMounted() const
{
    // unmountBuild() clears the element of the old build's state, so a Ref kept from an earlier
    // build throws here even though its provider may still exist.
    if (!m_state || !m_state->element)
        throw ProviderDisposedError("Ref used after its provider was rebuilt or disposed");
    return *m_state;
}

ProviderContainer &Ref::container() const
{
    return *requireMounted().container;
}

void Ref::onDispose(std::function<void()> callback) const
{
    // On a Ref whose build has already ended the callback runs at once, so a cleanup registered
    // too late is still carried out.
    if (mounted())
        m_state->onDispose.push_back(std::move(callback));
    else if (callback)
        callback();
}

void Ref::invalidateSelf() const
{
    if (!mounted())
        return;
    // Fetch the element and container before invalidating: invalidateElement() unmounts this
    // build, which clears both pointers in m_state.
    ElementBase &element = *m_state->element;
    ProviderContainer &c = element.container();
    c.batch([&] { c.invalidateElement(element); });
}

KeepAliveLink Ref::keepAlive() const
{
    detail::RefState &state = requireMounted();
    auto link = std::make_shared<detail::KeepAliveState>();
    // The link and the build share one KeepAliveState. Whichever lets go first clears its element,
    // so the count drops once; when the build ends, unmountBuild() releases the hold even if the
    // link is still open.
    state.container->addKeepAlive(state, link);
    return KeepAliveLink(link);
}

// ---- container ----

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : m_scheduler(std::make_unique<QObject>())
{
    for (auto &o : overrides)
        o.m_apply(*this);
}

ProviderContainer::~ProviderContainer()
{
    // From here on finish() returns at once and no disposal check is scheduled, so disposing
    // elements below triggers neither rebuilds nor listener calls.
    m_tearingDown = true;
    ++m_depth;
    // Destroying the context object also discards a disposal pass still posted to it, which would
    // otherwise run on a dead container.
    m_scheduler.reset();
    for (auto &anchor : m_rootAnchors)
        removeListener(*anchor);
    m_rootAnchors.clear();

    std::vector<ElementBase *> all;
    for (auto &[key, element] : m_elements)
        all.push_back(element.get());
    for (auto &[key, table] : m_families)
        table->forEach([&all](ElementBase &e) { all.push_back(&e); });
    // Later ones first; one whose first build never finished counts as newest.
    std::stable_sort(all.begin(), all.end(), [](const ElementBase *a, const ElementBase *b) {
        // Orders 1, 3 and 0 sort as 0, 3, 1, because 0 (first build not finished) is mapped to the
        // largest value.
        const quint64 oa = a->m_order ? a->m_order : UINT64_MAX;
        const quint64 ob = b->m_order ? b->m_order : UINT64_MAX;
        return oa > ob;
    });
    // Whatever depends on an element ends before it.
    std::function<void(ElementBase &)> disposeTree = [&](ElementBase &e) {
        if (e.m_disposed)
            return;
        // A copy, because disposing a dependent erases its entry from e.m_dependents during the
        // loop.
        const auto dependents = e.m_dependents;
        for (ElementBase *d : dependents)
            disposeTree(*d);
        disposeElement(e);
    };
    for (ElementBase *e : all)
        disposeTree(*e);

    m_queue.clear();
    m_pending.clear();
    m_graveyard.clear();
    m_elements.clear();
    m_families.clear();
}

ElementBase *ProviderContainer::findElement(const void *provider) const
{
    auto it = m_elements.find(provider);
    return it == m_elements.end() ? nullptr : it->second.get();
}

void ProviderContainer::registerElement(ElementBase &element, Disposal disposal)
{
    element.m_disposal = disposal;
    element.m_handle->element = &element;
}

void ProviderContainer::logError(const QString &what, std::exception_ptr error) const
{
    m_logger.log(QStringLiteral("orvat.state"),
                 QStringLiteral("%1 error=%2").arg(what, exceptionLogText(error)));
}

// ---- updates ----

void ProviderContainer::finish(ErrorMode mode)
{
    // An outer batch, a running flush or teardown takes precedence; pending elements and queued
    // callbacks stay in their lists for the outer flush.
    if (m_depth > 0 || m_flushing || m_tearingDown)
        return;
    m_flushing = true;
    std::exception_ptr first;
    for (;;) {
        // Pending elements are drained again before each single callback, so if one listener
        // changes state, the next listener already sees the rebuilt graph.
        while (!m_pending.empty()) {
            ElementBase *e = m_pending.front();
            m_pending.pop_front();
            // An entry can be out of date by now: the element may have been disposed or lost its
            // listeners since it was pushed. Without listeners it stays stale until read.
            if (e->m_disposed || e->m_listeners.empty())
                continue;
            ++m_depth;
            try {
                ensureFresh(*e);
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
            --m_depth;
        }
        if (m_queue.empty())
            break;
        auto callback = std::move(m_queue.front());
        m_queue.pop_front();
        try {
            callback();
        } catch (...) {
            if (!first)
                first = std::current_exception();
            else
                logError(QStringLiteral("listener_failed"), std::current_exception());
        }
    }
    // Cleared before rethrowing, or every later update would return early from finish().
    m_flushing = false;
    if (first) {
        if (mode == ErrorMode::Rethrow)
            std::rethrow_exception(first);
        logError(QStringLiteral("listener_failed"), first);
    }
}

void ProviderContainer::freshen(ElementBase &element)
{
    if (element.m_building)
        throw ProviderCycleError();
    // Loops because the element can be marked stale again before the batch returns. Errors from
    // that flush are logged, so a reader does not receive another listener's exception.
    while (element.m_freshness != Freshness::Clean && !element.m_disposed) {
        batch([&] { ensureFresh(element); }, ErrorMode::Log);
    }
}

void ProviderContainer::ensureFresh(ElementBase &e)
{
    // An element being built counts as clean; reaching it again is a cycle.
    if (e.m_building)
        throw ProviderCycleError();
    if (e.m_freshness == Freshness::Clean)
        return;
    // Check means that something upstream may have changed, so versions are compared first. Dirty,
    // set by invalidateElement(), skips this and rebuilds unconditionally.
    if (e.m_freshness == Freshness::Check) {
        bool stale = false;
        // Dependencies first, in the order they were watched; stop at the first change.
        for (std::size_t i = 0; i < e.m_dependencies.size(); ++i) {
            ElementBase &source = *e.m_dependencies[i].source;
            ensureFresh(source);
            detail::Dependency &d = e.m_dependencies[i];
            if (source.m_version == d.seenVersion)
                continue;
            if (!d.selection || d.selection->changed(source)) {
                stale = true;
                break;
            }
            // The source changed but the selected part did not. With seenVersion 3 and the source
            // at 4, storing 4 keeps the selector from running again for the same version.
            d.seenVersion = source.m_version;
        }
        if (!stale) {
            e.m_freshness = Freshness::Clean;
            return;
        }
    }
    rebuild(e);
}

void ProviderContainer::rebuild(ElementBase &e)
{
    unmountBuild(e);
    auto state = std::make_shared<detail::RefState>();
    state->container = this;
    state->element = &e;
    state->previous = std::make_unique<detail::RefState::PreviousDependencies>();
    // The old edges are set aside, not unlinked: the sources still list this element as a
    // dependent during the build, so an auto-dispose source does not look unused between the two
    // builds.
    state->previous->edges = std::move(e.m_dependencies);
    e.m_dependencies.clear();
    e.m_refState = state;
    e.m_building = true;
    // Set before building, so that a source changing during the build can mark this element again;
    // markDependents() skips elements that are not Clean.
    e.m_freshness = Freshness::Clean;
    Ref ref(state);
    try {
        e.performBuild(ref);
    } catch (...) {
        logError(QStringLiteral("build_failed"), std::current_exception());
    }
    e.m_building = false;
    state->inBuild = false;
    // Edges of the last build that this one did not watch again.
    const auto previous = std::move(state->previous);
    for (auto &d : previous->edges) {
        if (d.source)
            dropDependent(*d.source, e);
    }
    // Numbered when the first build ends, so a dependency first built inside it gets the lower
    // number: if A watches B, B gets 1 and A gets 2. A rebuild keeps the number.
    if (e.m_order == 0)
        e.m_order = ++m_orderCounter;
}

void ProviderContainer::unmountBuild(ElementBase &e)
{
    // Taking the state out first makes a second call return early. After invalidateElement() has
    // unmounted a build, the later rebuild() does not run its callbacks twice.
    const auto state = std::move(e.m_refState);
    if (!state)
        return;
    // Cleared before the callbacks run, so a Ref of this build already counts as unmounted inside
    // them.
    state->element = nullptr;
    state->container = nullptr;
    const auto listens = std::move(state->listens);
    for (const auto &l : listens)
        removeListener(*l);
    const auto keepAlives = std::move(state->keepAlives);
    for (const auto &k : keepAlives)
        releaseKeepAlive(*k);
    const auto callbacks = std::move(state->onDispose);
    for (const auto &callback : callbacks) {
        // Each callback is guarded separately: one that throws is logged and the remaining ones
        // still run.
        try {
            callback();
        } catch (...) {
            logError(QStringLiteral("on_dispose_failed"), std::current_exception());
        }
    }
}

void ProviderContainer::stateChanged(ElementBase &element)
{
    ++element.m_version;
    markDependents(element);
}

void ProviderContainer::markDependents(ElementBase &element)
{
    // Mark everything downstream as possibly stale; only listened elements are
    // rebuilt now (pulling their dependencies first), the rest when next read.
    std::vector<ElementBase *> stack(element.m_dependents.rbegin(), element.m_dependents.rend());
    while (!stack.empty()) {
        ElementBase *d = stack.back();
        stack.pop_back();
        // Already marked, along with what depends on it. This also lets a diamond be walked once.
        // The reversed pushes make the stack pop dependents in the order they were linked.
        if (d->m_freshness != Freshness::Clean)
            continue;
        d->m_freshness = Freshness::Check;
        if (!d->m_listeners.empty())
            m_pending.push_back(d);
        stack.insert(stack.end(), d->m_dependents.rbegin(), d->m_dependents.rend());
    }
}

void ProviderContainer::addDependency(detail::RefState &ref, ElementBase &source,
                                      std::unique_ptr<detail::Selection> selection)
{
    ElementBase &e = *ref.element;
    const std::size_t index = e.m_dependencies.size();
    e.m_dependencies.push_back({&source, source.m_version, std::move(selection)});
    // A rebuild mostly watches what the last one did, in the same order: keep
    // those edges rather than unlinking and linking them again.
    if (ref.inBuild && ref.previous) {
        auto &previous = ref.previous->edges;
        // If the last build watched A, B, C and this one watches A, C, then A matches at index 0
        // and is kept. C meets B at index 1 and is linked anew; rebuild() afterwards drops the old
        // B and C edges.
        if (index < previous.size() && previous[index].source == &source) {
            previous[index].source = nullptr;
            return;
        }
    }
    source.m_dependents.push_back(&e);
}

void ProviderContainer::dropDependent(ElementBase &source, ElementBase &dependent)
{
    auto &dependents = source.m_dependents;
    // Erases one entry, not all of them: the list holds one per edge, and a source watched twice
    // appears twice.
    if (auto it = std::find(dependents.begin(), dependents.end(), &dependent);
        it != dependents.end())
        dependents.erase(it);
    if (isUnused(source))
        scheduleDisposalCheck(source);
}

void ProviderContainer::removeListener(detail::ListenerBase &listener)
{
    ElementBase *e = listener.element;
    if (!e)
        return;
    listener.element = nullptr;
    auto &listeners = e->m_listeners;
    if (auto it = std::find_if(listeners.begin(), listeners.end(),
                               [&](const auto &l) { return l.get() == &listener; });
        it != listeners.end())
        listeners.erase(it);
    if (isUnused(*e))
        scheduleDisposalCheck(*e);
}

void ProviderContainer::invalidateElement(ElementBase &e)
{
    // A running build is left alone; unmounting it here would pull the Ref state out from under
    // the builder.
    if (e.m_disposed || e.m_building)
        return;
    unmountBuild(e);
    e.m_freshness = Freshness::Dirty;
    // Its value stays until the rebuild: an equal result then notifies nobody.
    markDependents(e);
    if (!e.m_listeners.empty())
        m_pending.push_back(&e);
}

// ---- lifetimes ----

bool ProviderContainer::isUnused(const ElementBase &e) const
{
    return e.m_disposal == Disposal::AutoDispose && !e.m_disposed && e.m_listeners.empty() &&
           e.m_dependents.empty() && e.m_keepAlives == 0 && e.m_holds == 0;
}

void ProviderContainer::noteRead(ElementBase &element)
{
    // A plain read holds nothing, so an auto-dispose provider that was merely read is queued to
    // end as well.
    if (element.m_disposal == Disposal::AutoDispose && isUnused(element))
        scheduleDisposalCheck(element);
}

void ProviderContainer::scheduleDisposalCheck(ElementBase &element)
{
    if (m_tearingDown || element.m_disposalQueued)
        return;
    // The flag keeps an element from being queued twice, and m_disposalPosted lets one posted pass
    // serve all queued elements. The pass tests isUnused() again, so an element picked up
    // meanwhile survives.
    element.m_disposalQueued = true;
    m_disposalChecks.push_back(&element);
    if (!m_disposalPosted) {
        m_disposalPosted = true;
        QMetaObject::invokeMethod(
            m_scheduler.get(), [this] { runDisposalPass(); }, Qt::QueuedConnection);
    }
}

void ProviderContainer::runDisposalPass()
{
    m_disposalPosted = false;
    if (m_depth > 0 || m_flushing) {
        // A nested event loop inside an update: try again on a later turn.
        m_disposalPosted = true;
        QMetaObject::invokeMethod(
            m_scheduler.get(), [this] { runDisposalPass(); }, Qt::QueuedConnection);
        return;
    }
    // Holds back flushing while elements are being disposed; the finish() below then delivers what
    // piled up.
    ++m_depth;
    // Disposing one element may leave its dependencies unused: they join the
    // list and go in the same pass.
    for (std::size_t i = 0; i < m_disposalChecks.size(); ++i) {
        ElementBase *e = m_disposalChecks[i];
        e->m_disposalQueued = false;
        if (isUnused(*e))
            disposeElement(*e);
    }
    m_disposalChecks.clear();
    --m_depth;
    finish(ErrorMode::Log);
    // Last, because m_pending may still point to elements disposed above; finish() has to read
    // their m_disposed flag before the memory goes.
    m_graveyard.clear();
}

void ProviderContainer::disposeElement(ElementBase &e)
{
    // Set first: isUnused() is then false for this element, so the unlinking below cannot queue it
    // again.
    e.m_disposed = true;
    unmountBuild(e);
    const auto dependencies = std::move(e.m_dependencies);
    e.m_dependencies.clear();
    for (const auto &d : dependencies)
        dropDependent(*d.source, e);
    // Subscriptions share these listener objects; a null element makes them inactive and their
    // close() harmless.
    for (auto &l : e.m_listeners)
        l->element = nullptr;
    e.m_listeners.clear();
    e.m_handle->element = nullptr;
    try {
        e.onDisposed();
    } catch (...) {
        logError(QStringLiteral("on_dispose_failed"), std::current_exception());
    }
    if (e.m_release) {
        // Ownership moves to the graveyard instead of ending here, since callers such as the
        // destructor's list still hold raw pointers to the element.
        if (auto owned = e.m_release())
            m_graveyard.push_back(std::move(owned));
    }
}

void ProviderContainer::addKeepAlive(detail::RefState &ref,
                                     const std::shared_ptr<detail::KeepAliveState> &state)
{
    state->element = ref.element;
    ++ref.element->m_keepAlives;
    ref.keepAlives.push_back(state);
}

void ProviderContainer::releaseKeepAlive(detail::KeepAliveState &state)
{
    ElementBase *e = state.element;
    if (!e)
        return;
    state.element = nullptr;
    --e->m_keepAlives;
    if (isUnused(*e))
        scheduleDisposalCheck(*e);
}

void ProviderContainer::releaseHold(ElementBase &element)
{
    --element.m_holds;
    if (isUnused(element))
        scheduleDisposalCheck(element);
}

} // namespace orvat
