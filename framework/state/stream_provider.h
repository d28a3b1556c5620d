/*
 * Turns the events of a stream into AsyncValue states. Each build calls the builder, listens to
 * the stream it returns and registers the cancellation with the build's Ref. Events pass through
 * deliver(), which reaches the element by way of a weak reference to the build's state and drops
 * those whose build is over. An event that comes while listen() is still running is parked in
 * m_early for performBuild() to publish; a later one sets the state from within a container batch.
 */
#pragma once

#include "framework/async/stream.h"
#include "framework/state/future_provider.h"

namespace orvat {

namespace detail {

template <typename T> class StreamElement final : public AsyncElement<T>
{
public:
    using Builder = std::function<Stream<T>(Ref &)>;
    StreamElement(ProviderContainer &c, Builder builder)
        : AsyncElement<T>(c)
        , m_builder(std::move(builder))
    {}

protected:
    void performBuild(Ref &ref) override
    {
        Stream<T> stream;
        try {
            stream = m_builder(ref);
        } catch (...) {
            // With no stream to listen to, the build ends here as an error and registers no
            // subscription.
            this->settleError(std::current_exception());
            return;
        }
        // A stream may hand over events inside listen(): the first of them is
        // the build's result instead of a loading state.
        m_listening = true;
        // Cleared so that an event left by an earlier build cannot pass for one of this build.
        m_early.reset();
        // Taken before listen(), which may already call back. Being weak, it lets the callbacks
        // outlive the build without keeping its state alive.
        const std::weak_ptr<RefState> build = this->currentBuild();
        // std::function needs a copyable callable; with a shared_ptr each copy of the lambda below
        // refers to the same subscription.
        auto subscription = std::make_shared<StreamSubscription>(stream.listen(
            [build](const T &value) { deliver(build, AsyncValue<T>::data(value)); },
            [build](std::exception_ptr error) { deliver(build, AsyncValue<T>::error(error)); }));
        m_listening = false;
        ref.onDispose([subscription] { subscription->cancel(); });
        // std::exchange leaves m_early empty for the next build. Without an early event the
        // provider goes to loading.
        if (m_early)
            this->setAsync(*std::exchange(m_early, std::nullopt));
        else
            this->startLoading();
    }

private:
    static void deliver(const std::weak_ptr<RefState> &build, AsyncValue<T> next)
    {
        auto state = build.lock();
        // Both tests are needed: the lock fails once the RefState is gone, but a Ref copied into a
        // coroutine can keep it alive after the build has ended, and then its element is null.
        if (!state || !state->element)
            return;
        // The cast holds because `build` comes from performBuild() of this same class.
        auto *self = static_cast<StreamElement *>(state->element);
        // An error event is combined with the state the element holds now; a data event goes in as
        // it came.
        if (next.hasError())
            next = next.withPreviousValue(self->stateOrLoading());
        if (self->m_listening) {
            // Each event overwrites the one before: if 1, 2 and 3 arrive inside listen(), the
            // build publishes 3.
            self->m_early = std::move(next);
            return;
        }
        ContainerAccess::batchFromCallback(self->container(),
                                           [&] { self->setAsync(std::move(next)); });
    }

    Builder m_builder;
    bool m_listening = false;
    std::optional<AsyncValue<T>> m_early;
};

// Left undefined for other types, so a builder that does not return a Stream by value finds no
// match in the deduction guides below. One returning Stream<int> gives StreamProvider<int>.
template <typename T> struct StreamValue;
template <typename T> struct StreamValue<Stream<T>>
{
    using type = T;
};

} // namespace detail

// The latest event of a stream as an AsyncValue<T> (loading until the first
// one; an error event is an error state). The builder's stream is listened to
// until the provider rebuilds or is disposed; a stream that ends keeps its
// last state.
//   inline const StreamProvider<ImConnectionState> connectionProvider(
//       [](Ref &ref) { return ref.watch(imClientProvider)->connectionStates(); });
template <typename T>
class StreamProvider : public detail::AsyncDescriptor<StreamProvider<T>, T>,
                       public detail::AsyncKindOps<StreamProvider<T>, T>
{
    using Base = detail::AsyncDescriptor<StreamProvider<T>, T>;

public:
    using Builder = std::function<Stream<T>(Ref &)>;

    explicit StreamProvider(Builder builder, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_builder(std::move(builder))
    {}

    Override overrideWith(Builder builder) const
    {
        return this->overrideWithFactory([builder](ProviderContainer &c) {
            return std::make_unique<detail::StreamElement<T>>(c, builder);
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c) const
    {
        return std::make_unique<detail::StreamElement<T>>(c, m_builder);
    }

private:
    Builder m_builder;
};

template <typename F>
StreamProvider(F)
    -> StreamProvider<typename detail::StreamValue<std::invoke_result_t<F &, Ref &>>::type>;
template <typename F>
StreamProvider(F, Disposal)
    -> StreamProvider<typename detail::StreamValue<std::invoke_result_t<F &, Ref &>>::type>;

// One stream per argument:
//   inline const StreamProviderFamily<ImUserPresence, QString> presenceProvider(
//       [](Ref &ref, const QString &peer) { ... }, AutoDispose);
template <typename T, typename Arg>
class StreamProviderFamily
    : public detail::AsyncFamilyDescriptor<StreamProviderFamily<T, Arg>, T, Arg>
{
    using Base = detail::AsyncFamilyDescriptor<StreamProviderFamily<T, Arg>, T, Arg>;

public:
    using Builder = std::function<Stream<T>(Ref &, const Arg &)>;
    template <typename Self> using MemberOps = detail::AsyncKindOps<Self, T>;

    explicit StreamProviderFamily(Builder builder, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_builder(std::move(builder))
    {}

    Override overrideWith(Builder builder) const
    {
        return this->overrideFamilyWithFactory([builder](ProviderContainer &c, const Arg &arg) {
            return std::make_unique<detail::StreamElement<T>>(
                c, [builder, arg](Ref &ref) { return builder(ref, arg); });
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c, const Arg &arg) const
    {
        // The stream's builder stays in the family and is reached by pointer at each build, so the
        // family must outlive the element.
        return std::make_unique<detail::StreamElement<T>>(
            c, [builder = &m_builder, arg](Ref &ref) { return (*builder)(ref, arg); });
    }

private:
    Builder m_builder;
};

} // namespace orvat
