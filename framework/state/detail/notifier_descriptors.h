#pragma once

#include "framework/state/detail/listenables.h"

namespace orvat::detail {

// The provider side of a notifier kind whose object is made once by a
// factory and rebuilt in place (Notifier, AsyncNotifier). E is the kind's
// element; it is built from (container, factory). Without a factory the
// object is default-constructed.
template <typename Self, typename E, typename N>
class NotifierDescriptor : public Descriptor<Self, E>
{
    using Base = Descriptor<Self, E>;

public:
    using Factory = std::function<std::shared_ptr<N>()>;

    explicit NotifierDescriptor(Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory([] { return std::make_shared<N>(); })
    {}
    explicit NotifierDescriptor(Factory factory, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory(std::move(factory))
    {}

    // E.g. a fake in tests: overrideWith([] { return std::make_shared<FakeStore>(); }).
    Override overrideWith(Factory factory) const
    {
        return this->overrideWithFactory(
            [factory](ProviderContainer &c) { return std::make_unique<E>(c, factory); });
    }

    std::unique_ptr<ElementBase> createElement(ProviderContainer &c) const
    {
        return std::make_unique<E>(c, m_factory);
    }

private:
    Factory m_factory;
};

// The family form: one object per argument, by default N(arg).
template <typename Self, typename E, typename N, typename Arg>
class NotifierFamilyDescriptor : public FamilyDescriptor<Self, E, Arg>
{
    using Base = FamilyDescriptor<Self, E, Arg>;

public:
    using Factory = std::function<std::shared_ptr<N>(const Arg &)>;

    explicit NotifierFamilyDescriptor(Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory([](const Arg &arg) { return std::make_shared<N>(arg); })
    {}
    explicit NotifierFamilyDescriptor(Factory factory, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory(std::move(factory))
    {}

    Override overrideWith(Factory factory) const
    {
        return this->overrideFamilyWithFactory([factory](ProviderContainer &c, const Arg &arg) {
            return std::make_unique<E>(c, [factory, arg] { return factory(arg); });
        });
    }
    Override overrideMemberWith(const Arg &arg, std::function<std::shared_ptr<N>()> factory) const
    {
        return this->overrideMemberWithFactory(
            arg, [factory](ProviderContainer &c) { return std::make_unique<E>(c, factory); });
    }

    std::unique_ptr<ElementBase> createElement(ProviderContainer &c, const Arg &arg) const
    {
        return std::make_unique<E>(c, [factory = &m_factory, arg] { return (*factory)(arg); });
    }

private:
    Factory m_factory;
};

} // namespace orvat::detail
