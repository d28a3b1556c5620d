#pragma once

// The node of the provider graph. Application code never uses this header
// directly; it includes framework/state/provider.h.

#include <QtGlobal>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvat {

class ProviderContainer;
class Ref;

// How long a provider's state lives once created.
enum class Disposal {
    WithContainer, // until the container ends
    AutoDispose,   // until nobody listens to it or watches it any more
};
inline constexpr Disposal AutoDispose = Disposal::AutoDispose;

// Whether a new listener hears the current value at once.
enum class Fire {
    OnChange,
    Immediately,
};

// Thrown when a provider watches or reads itself, directly or in a loop.
class ProviderCycleError : public std::logic_error
{
public:
    ProviderCycleError()
        : std::logic_error("provider dependency cycle")
    {}
};

// Thrown by a Ref (or awaited from a future) whose provider was disposed.
class ProviderDisposedError : public std::logic_error
{
public:
    explicit ProviderDisposedError(const char *what = "provider was disposed")
        : std::logic_error(what)
    {}
};

namespace detail {

class ElementBase;
class ListenerBase;
struct KeepAliveState;

// One build of one provider: what its Ref hands out and what ends with it.
struct RefState
{
    ProviderContainer *container = nullptr;
    ElementBase *element = nullptr; // null once the build was replaced or disposed
    bool inBuild = true;            // inside the synchronous part of the builder
    std::vector<std::function<void()>> onDispose;
    std::vector<std::shared_ptr<ListenerBase>> listens;
    std::vector<std::shared_ptr<KeepAliveState>> keepAlives;
    struct PreviousDependencies;
    std::unique_ptr<PreviousDependencies> previous; // the last build's edges, reused in order
};

// An element that outlives callbacks only through this handle.
struct ElementHandle
{
    ElementBase *element = nullptr;
};

struct KeepAliveState
{
    ElementBase *element = nullptr; // null once released
};

// Decides whether a watched part of a source changed since it was watched.
class Selection
{
public:
    virtual ~Selection() = default;
    virtual bool changed(ElementBase &source) = 0;
};

struct Dependency
{
    ElementBase *source = nullptr;
    quint64 seenVersion = 0;
    std::unique_ptr<Selection> selection; // null: any change counts
};

struct RefState::PreviousDependencies
{
    std::vector<Dependency> edges;
};

class ListenerBase
{
public:
    virtual ~ListenerBase() = default;
    ElementBase *element = nullptr; // null once closed
};

template <typename T> struct Snapshot
{
    std::shared_ptr<const T> value;
    std::exception_ptr error;
};

template <typename T> class ProviderElement;

template <typename T> class TypedListener : public ListenerBase
{
public:
    // The element's state just changed from `previous`; queue the delivery.
    virtual void changed(ProviderElement<T> &element, const Snapshot<T> &previous) = 0;
};

class ElementBase
{
public:
    enum class Freshness : quint8 {
        Clean, // up to date
        Check, // a dependency may have changed
        Dirty, // must be built again
    };

    ElementBase(ProviderContainer &container)
        : m_container(&container)
    {}
    virtual ~ElementBase();
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    ProviderContainer &container() const { return *m_container; }
    bool isDisposed() const { return m_disposed; }
    bool hasError() const { return static_cast<bool>(m_error); }
    std::exception_ptr error() const { return m_error; }
    quint64 version() const { return m_version; }
    const std::shared_ptr<RefState> &currentBuild() const { return m_refState; }
    std::shared_ptr<ElementHandle> handle() const { return m_handle; }

    // Queues a callback for after the current graph update (listener delivery).
    void enqueue(std::function<void()> callback);
    // Keeps an auto-dispose element alive until release() (used while a load is awaited).
    void hold() { ++m_holds; }
    static void release(const std::shared_ptr<ElementHandle> &handle);

protected:
    // Runs the builder and stores the outcome (a builder's exception becomes
    // the error state; it must not escape).
    virtual void performBuild(Ref &ref) = 0;
    // The element leaves the container: detach notifiers, end loads.
    virtual void onDisposed() {}

    // After a change of state: bump the version and mark dependents.
    void stateChanged();

    std::exception_ptr m_error;
    // Listener-by-listener delivery is typed, so the typed element runs it.
    std::vector<std::shared_ptr<ListenerBase>> m_listeners;

private:
    friend class orvat::ProviderContainer;

    ProviderContainer *m_container;
    Disposal m_disposal = Disposal::WithContainer;
    Freshness m_freshness = Freshness::Dirty;
    bool m_building = false;
    bool m_disposed = false;
    bool m_disposalQueued = false;
    quint64 m_version = 0;
    quint64 m_order = 0; // when its first build finished; disposal runs backwards
    int m_keepAlives = 0;
    int m_holds = 0;
    std::vector<Dependency> m_dependencies;
    std::vector<ElementBase *> m_dependents;
    std::shared_ptr<RefState> m_refState;
    std::shared_ptr<ElementHandle> m_handle = std::make_shared<ElementHandle>();
    std::function<std::unique_ptr<ElementBase>()> m_release; // takes it out of its table
};

// An element with a value of type T (or an error).
template <typename T> class ProviderElement : public ElementBase
{
public:
    using ValueType = T;
    using ElementBase::ElementBase;

    // The current value; rethrows the stored error.
    const T &value() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if (!m_value)
            throw std::logic_error("provider has no value");
        return *m_value;
    }
    const T *valueOrNull() const { return m_error ? nullptr : m_value.get(); }
    Snapshot<T> snapshot() const { return {m_value, m_error}; }

    void setValue(T next)
    {
        if (isSameAsCurrent(next))
            return;
        commit({std::make_shared<const T>(std::move(next)), nullptr});
    }
    void setShared(std::shared_ptr<const T> next)
    {
        if (next && isSameAsCurrent(*next))
            return;
        commit({std::move(next), nullptr});
    }
    void setError(std::exception_ptr error) { commit({nullptr, std::move(error)}); }

    void addListener(std::shared_ptr<TypedListener<T>> listener)
    {
        listener->element = this;
        m_listeners.push_back(std::move(listener));
    }

private:
    bool isSameAsCurrent(const T &next) const
    {
        if (m_error || !m_value)
            return false;
        if constexpr (std::equality_comparable<T>)
            return *m_value == next;
        else
            return false; // no way to tell: every new value counts as a change
    }

    void commit(Snapshot<T> next)
    {
        Snapshot<T> previous{std::move(m_value), std::move(m_error)};
        m_value = std::move(next.value);
        m_error = std::move(next.error);
        stateChanged();
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            auto listener = m_listeners[i];
            static_cast<TypedListener<T> &>(*listener).changed(*this, previous);
        }
    }

    std::shared_ptr<const T> m_value;
};

} // namespace detail
} // namespace orvat
