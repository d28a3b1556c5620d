/*
 * Computes a value with a builder and stores the outcome, be it a value or an exception. The
 * provider and the family keep the builder and make a ValueElement from it for a container; the
 * element runs it in performBuild(), where the builder can watch other providers through the Ref.
 * Overrides make the same kind of element around another builder, and a fixed value becomes a
 * builder that ignores its Ref.
 */
#pragma once

#include "framework/state/detail/listenables.h"

namespace orvat {

namespace detail {

template <typename T> class ValueElement final : public ProviderElement<T>
{
public:
    using Builder = std::function<T(Ref &)>;
    ValueElement(ProviderContainer &c, Builder builder)
        : ProviderElement<T>(c)
        , m_builder(std::move(builder))
    {}

protected:
    void performBuild(Ref &ref) override
    {
        // Catching here turns a throwing builder into the element's error state instead of letting
        // the exception leave the build.
        try {
            this->setValue(m_builder(ref));
        } catch (...) {
            this->setError(std::current_exception());
        }
    }

private:
    Builder m_builder;
};

} // namespace detail

// A value derived from other providers:
//   inline const Provider<int> doubledProvider(
//       [](Ref &ref) { return ref.watch(counterProvider) * 2; });
template <typename T>
class Provider : public detail::Descriptor<Provider<T>, detail::ProviderElement<T>>,
                 public detail::SourceOps<Provider<T>, detail::ProviderElement<T>>
{
public:
    using Builder = std::function<T(Ref &)>;

    explicit Provider(Builder builder, Disposal disposal = Disposal::WithContainer)
        : detail::Descriptor<Provider<T>, detail::ProviderElement<T>>(disposal)
        , m_builder(std::move(builder))
    {}

    Override overrideWithValue(T value) const
    {
        // The builder returns a copy of the captured value at each build and watches nothing, so T
        // must be copyable.
        return this->overrideWithFactory([value](ProviderContainer &c) {
            return std::make_unique<detail::ValueElement<T>>(c, [value](Ref &) { return value; });
        });
    }
    Override overrideWith(Builder builder) const
    {
        return this->overrideWithFactory([builder](ProviderContainer &c) {
            return std::make_unique<detail::ValueElement<T>>(c, builder);
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c) const
    {
        return std::make_unique<detail::ValueElement<T>>(c, m_builder);
    }

private:
    Builder m_builder;
};

// decay_t drops references and const, so the provider owns its value type: a builder returning
// const QString & gives Provider<QString>, and one returning ref.watch(counterProvider) * 2 on an
// int gives Provider<int>.
template <typename F> Provider(F) -> Provider<std::decay_t<std::invoke_result_t<F &, Ref &>>>;
// The guide above takes one argument, so a call that also passes a Disposal needs this one.
template <typename F>
Provider(F, Disposal) -> Provider<std::decay_t<std::invoke_result_t<F &, Ref &>>>;

// One derived value per argument:
//   inline const ProviderFamily<QString, qint64> titleProvider(
//       [](Ref &ref, const qint64 &id) { return ...; });
//   ref.watch(titleProvider(42));
template <typename T, typename Arg>
class ProviderFamily
    : public detail::FamilyDescriptor<ProviderFamily<T, Arg>, detail::ProviderElement<T>, Arg>
{
    using Base = detail::FamilyDescriptor<ProviderFamily<T, Arg>, detail::ProviderElement<T>, Arg>;

public:
    using Builder = std::function<T(Ref &, const Arg &)>;
    // Gives a member type Self the same operations that a single Provider inherits.
    template <typename Self> using MemberOps = detail::SourceOps<Self, detail::ProviderElement<T>>;

    explicit ProviderFamily(Builder builder, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_builder(std::move(builder))
    {}

    // Replaces the builder of every member.
    Override overrideWith(Builder builder) const
    {
        // The new builder is copied into the factory and again into each element, together with
        // `arg`, so a rebuild does not depend on the caller's reference to the argument.
        return this->overrideFamilyWithFactory([builder](ProviderContainer &c, const Arg &arg) {
            return std::make_unique<detail::ValueElement<T>>(
                c, [builder, arg](Ref &ref) { return builder(ref, arg); });
        });
    }

    // Reached through family(arg).overrideWithValue / overrideWith.
    Override overrideMemberWithValue(const Arg &arg, T value) const
    {
        return this->overrideMemberWithFactory(arg, [value](ProviderContainer &c) {
            return std::make_unique<detail::ValueElement<T>>(c, [value](Ref &) { return value; });
        });
    }
    // This builder takes no argument, since it serves the one member that `arg` names; a builder
    // that needs the argument has to capture it.
    Override overrideMemberWith(const Arg &arg, std::function<T(Ref &)> builder) const
    {
        return this->overrideMemberWithFactory(arg, [builder](ProviderContainer &c) {
            return std::make_unique<detail::ValueElement<T>>(c, builder);
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c, const Arg &arg) const
    {
        // Unlike the override above, which copies its builder, this keeps a pointer to m_builder.
        // The family must therefore outlive the elements it makes and must not be moved meanwhile.
        return std::make_unique<detail::ValueElement<T>>(
            c, [builder = &m_builder, arg](Ref &ref) { return (*builder)(ref, arg); });
    }

private:
    Builder m_builder;
};

} // namespace orvat
