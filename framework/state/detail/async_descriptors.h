#pragma once

#include "framework/state/detail/async_element.h"

namespace orvat::detail {

// The provider side shared by the asynchronous kinds (future, stream): a
// fixed state as override. The kind adds its builder and overrideWith.
template <typename Self, typename T>
class AsyncDescriptor : public Descriptor<Self, AsyncElement<T>>
{
public:
    using ValueType = T;
    using Descriptor<Self, AsyncElement<T>>::Descriptor;

    Override overrideWithValue(T value) const
    {
        return overrideWithValue(AsyncValue<T>::data(std::move(value)));
    }
    // Any state, loading and error included (loading never settles).
    Override overrideWithValue(AsyncValue<T> state) const
    {
        return this->overrideWithFactory([state](ProviderContainer &c) {
            return std::make_unique<FixedAsyncElement<T>>(c, state);
        });
    }
};

// The family form: a fixed state for one member.
template <typename Self, typename T, typename Arg>
class AsyncFamilyDescriptor : public FamilyDescriptor<Self, AsyncElement<T>, Arg>
{
public:
    using ValueType = T;
    using FamilyDescriptor<Self, AsyncElement<T>, Arg>::FamilyDescriptor;

    Override overrideMemberWithValue(const Arg &arg, T value) const
    {
        return overrideMemberWithValue(arg, AsyncValue<T>::data(std::move(value)));
    }
    Override overrideMemberWithValue(const Arg &arg, AsyncValue<T> state) const
    {
        return this->overrideMemberWithFactory(arg, [state](ProviderContainer &c) {
            return std::make_unique<FixedAsyncElement<T>>(c, state);
        });
    }
};

} // namespace orvat::detail
