#pragma once

#include "framework/state/detail/element.h"

namespace orvat {

// Holds an auto-dispose provider alive until closed (or until the build that
// made it ends). Move-only.
class KeepAliveLink
{
public:
    KeepAliveLink() = default;
    explicit KeepAliveLink(std::shared_ptr<detail::KeepAliveState> state)
        : m_state(std::move(state))
    {}
    KeepAliveLink(KeepAliveLink &&) noexcept = default;
    KeepAliveLink &operator=(KeepAliveLink &&) noexcept = default;
    KeepAliveLink(const KeepAliveLink &) = delete;
    KeepAliveLink &operator=(const KeepAliveLink &) = delete;

    void close();

private:
    std::shared_ptr<detail::KeepAliveState> m_state;
};

// What a builder (or a notifier) uses to reach other providers. A cheap handle
// to one build of one provider: copy it into coroutines by value. Once that
// build is over (the provider rebuilt or was disposed) the handle is no longer
// mounted(): watch/read/listen then throw ProviderDisposedError.
class Ref
{
public:
    Ref() = default;
    explicit Ref(std::shared_ptr<detail::RefState> state)
        : m_state(std::move(state))
    {}

    // The value of `provider` (or a part of it: .select(f), .future(),
    // .notifier()); this provider is rebuilt whenever it changes.
    template <typename L> decltype(auto) watch(const L &listenable) const;
    // The value now, without subscribing.
    template <typename L> decltype(auto) read(const L &listenable) const;
    // Calls `onChange(previous, next)` on every change until this build ends.
    template <typename L, typename F>
    void listen(const L &listenable, F &&onChange, Fire fire = Fire::OnChange) const;
    template <typename L, typename F, typename E>
    void listen(const L &listenable, F &&onChange, E &&onError, Fire fire = Fire::OnChange) const;

    // Runs when this build ends (rebuild or disposal), in registration order.
    // Registered on a build that already ended, it runs at once.
    void onDispose(std::function<void()> callback) const;

    template <typename P> void invalidate(const P &provider) const;
    template <typename P> decltype(auto) refresh(const P &provider) const;
    // Throws this build away; rebuilt at once when watched, else on next read.
    void invalidateSelf() const;
    // Keeps this (auto-dispose) provider alive until the link closes or the build ends.
    KeepAliveLink keepAlive() const;

    // True while this build is the provider's current one.
    bool mounted() const { return m_state && m_state->element; }
    ProviderContainer &container() const;

private:
    detail::RefState &requireMounted() const;

    std::shared_ptr<detail::RefState> m_state;
};

} // namespace orvat
