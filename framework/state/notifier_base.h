#pragma once

#include "framework/state/detail/listenables.h"

namespace orvat {

namespace detail {
class NotifierBase;
}

// Taken at the start of a notifier coroutine, it keeps the notifier object
// alive across co_await and tells whether it was disposed meanwhile:
//   const auto alive = lifetime();
//   auto page = co_await m_repository->load();
//   if (!alive)
//       co_return;        // disposed while loading: touch nothing
class NotifierLifetime
{
public:
    NotifierLifetime() = default;
    explicit NotifierLifetime(std::shared_ptr<const detail::NotifierBase> owner)
        : m_owner(std::move(owner))
    {}
    explicit operator bool() const;
    bool isDisposed() const { return !static_cast<bool>(*this); }

private:
    std::shared_ptr<const detail::NotifierBase> m_owner;
};

namespace detail {

// What every notifier kind shares: its link to its element and its lifetime.
class NotifierBase : public std::enable_shared_from_this<NotifierBase>
{
public:
    virtual ~NotifierBase() = default;

    // True once its provider was disposed; a disposed notifier's setState is ignored.
    bool isDisposed() const { return m_disposed; }
    // See NotifierLifetime. Not available inside the constructor.
    NotifierLifetime lifetime() const { return NotifierLifetime(shared_from_this()); }

protected:
    NotifierBase() = default;
    // The Ref of the current build (watch/read/listen other providers).
    const Ref &ref() const { return m_ref; }

    // Runs a state change as one update of the container (listeners after it).
    template <typename E, typename F> bool changeState(F &&change)
    {
        if (m_disposed || !m_element)
            return false;
        auto *element = static_cast<E *>(m_element);
        ContainerAccess::batch(element->container(), [&] { change(*element); });
        return true;
    }

    ElementBase *m_element = nullptr;
    Ref m_ref;
    bool m_disposed = false;
    bool m_inBuild = false;

private:
    // A factory-made notifier, linked to `element` (its first build's).
    template <typename N>
    static std::shared_ptr<N> made(const std::function<std::shared_ptr<N>()> &factory,
                                   ElementBase &element)
    {
        std::shared_ptr<N> instance = factory();
        if (!instance)
            throw std::logic_error("notifier factory returned nothing");
        static_cast<NotifierBase &>(*instance).m_element = &element;
        return instance;
    }
    // Runs the subclass's build() against `ref`; setState is refused meanwhile.
    template <typename F> decltype(auto) runBuild(const Ref &ref, F &&build)
    {
        m_ref = ref;
        m_inBuild = true;
        struct Leave
        {
            bool &inBuild;
            ~Leave() { inBuild = false; }
        } leave{m_inBuild};
        return build();
    }
    // Its provider is gone (or made a new object): changes are ignored from now on.
    void detach()
    {
        m_element = nullptr;
        m_disposed = true;
        m_ref = Ref();
    }

    template <typename> friend class NotifierElement;
    template <typename> friend class StateNotifierElement;
    template <typename> friend class AsyncNotifierElement;
};

} // namespace detail

inline NotifierLifetime::operator bool() const
{
    return m_owner && !m_owner->isDisposed();
}

} // namespace orvat
