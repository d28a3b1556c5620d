#pragma once

#include "framework/state/detail/async_descriptors.h"

namespace orvat {

namespace detail {

template <typename T> class FutureElement final : public AsyncElement<T>
{
public:
    using Builder = std::function<QCoro::Task<T>(Ref)>;
    FutureElement(ProviderContainer &c, Builder builder)
        : AsyncElement<T>(c)
        , m_builder(std::move(builder))
    {}

protected:
    void performBuild(Ref &ref) override
    {
        try {
            this->track(SharedTask<T>(m_builder(ref)));
        } catch (...) {
            this->settleError(std::current_exception());
        }
    }

private:
    Builder m_builder;
};

template <typename Self, typename T>
struct AsyncKindOps : SourceOps<Self, AsyncElement<T>>, FutureOps<Self>
{
};

template <typename T> struct TaskValue;
template <typename T> struct TaskValue<QCoro::Task<T>>
{
    using type = T;
};

} // namespace detail

// A value loaded asynchronously; its state is an AsyncValue<T>. The builder
// returns a QCoro::Task<T> and takes its Ref by value: give it a static
// coroutine function (never a capturing coroutine lambda):
//
//   static QCoro::Task<Profile> loadProfile(Ref ref)
//   {
//       auto client = ref.watch(networkClientProvider);
//       co_return co_await client->get(...);
//   }
//   inline const FutureProvider<Profile> profileProvider(loadProfile);
//
// A rebuild keeps the previous value while loading; only the newest load may
// settle the state.
template <typename T>
class FutureProvider : public detail::AsyncDescriptor<FutureProvider<T>, T>,
                       public detail::AsyncKindOps<FutureProvider<T>, T>
{
    using Base = detail::AsyncDescriptor<FutureProvider<T>, T>;

public:
    using Builder = std::function<QCoro::Task<T>(Ref)>;

    explicit FutureProvider(Builder builder, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_builder(std::move(builder))
    {}

    Override overrideWith(Builder builder) const
    {
        return this->overrideWithFactory([builder](ProviderContainer &c) {
            return std::make_unique<detail::FutureElement<T>>(c, builder);
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c) const
    {
        return std::make_unique<detail::FutureElement<T>>(c, m_builder);
    }

private:
    Builder m_builder;
};

template <typename F>
FutureProvider(F)
    -> FutureProvider<typename detail::TaskValue<std::invoke_result_t<F &, Ref>>::type>;
template <typename F>
FutureProvider(F, Disposal)
    -> FutureProvider<typename detail::TaskValue<std::invoke_result_t<F &, Ref>>::type>;

// One asynchronous value per argument; the builder takes (Ref, Arg) by value.
template <typename T, typename Arg>
class FutureProviderFamily
    : public detail::AsyncFamilyDescriptor<FutureProviderFamily<T, Arg>, T, Arg>
{
    using Base = detail::AsyncFamilyDescriptor<FutureProviderFamily<T, Arg>, T, Arg>;

public:
    using Builder = std::function<QCoro::Task<T>(Ref, Arg)>;
    template <typename Self> using MemberOps = detail::AsyncKindOps<Self, T>;

    explicit FutureProviderFamily(Builder builder, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_builder(std::move(builder))
    {}

    Override overrideWith(Builder builder) const
    {
        return this->overrideFamilyWithFactory([builder](ProviderContainer &c, const Arg &arg) {
            return std::make_unique<detail::FutureElement<T>>(
                c, [builder, arg](Ref ref) { return builder(std::move(ref), arg); });
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c, const Arg &arg) const
    {
        return std::make_unique<detail::FutureElement<T>>(
            c, [builder = &m_builder, arg](Ref ref) { return (*builder)(std::move(ref), arg); });
    }

private:
    Builder m_builder;
};

} // namespace orvat
