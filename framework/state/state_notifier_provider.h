/*
 * Publishes the state of an object that the provider's builder makes. Each build runs the builder
 * first, then detaches the previous object, ties the new one to the element and hands over its
 * state pointer. From then on setState() swaps the object's own pointer and passes the same
 * pointer to the element, so both share one immutable State. The family works the same way, with
 * its argument bound into the builder beforehand.
 */
#pragma once

#include "framework/state/notifier_base.h"

namespace orvat {

namespace detail {
template <typename N> class StateNotifierElement;
}

// A state holder made by its provider's builder and given its first state in
// its constructor. Unlike a Notifier, a rebuild of the provider (a watched
// dependency changed) makes a new object; the old one is disposed.
//
//   class VoicePlayback : public StateNotifier<PlaybackState>
//   {
//   public:
//       explicit VoicePlayback(AudioPlayer *player) : StateNotifier(PlaybackState::idle()) {}
//       void play(QString id) { setState(PlaybackState::playing(id)); }
//   };
//   inline const StateNotifierProvider<VoicePlayback> voicePlaybackProvider(
//       [](Ref &ref) { return std::make_shared<VoicePlayback>(ref.watch(audioPlayerProvider)); });
template <typename State> class StateNotifier : public detail::NotifierBase
{
public:
    using StateType = State;

    explicit StateNotifier(State initial)
        : m_state(std::make_shared<const State>(std::move(initial)))
    {}

    // The reference points into the current state object, which a later setState() may free, so
    // copy whatever has to outlive a change.
    const State &state() const { return *m_state; }

protected:
    // Notifies when `next` differs from the current state; ignored once disposed.
    void setState(State next)
    {
        if (m_disposed)
            return;
        // A State without operator== cannot be compared, so for it each call counts as a change.
        if constexpr (std::equality_comparable<State>) {
            if (*m_state == next)
                return;
        }
        // Allocates a new object instead of writing into the old one, so a holder of the earlier
        // pointer keeps seeing the earlier value.
        m_state = std::make_shared<const State>(std::move(next));
        changeState<detail::ProviderElement<State>>(
            [&](detail::ProviderElement<State> &e) { e.setShared(m_state); });
    }

private:
    template <typename> friend class detail::StateNotifierElement;
    std::shared_ptr<const State> m_state;
};

namespace detail {

template <typename N>
class StateNotifierElement final : public ProviderElement<typename N::StateType>
{
public:
    using State = typename N::StateType;
    using Builder = std::function<std::shared_ptr<N>(Ref &)>;

    StateNotifierElement(ProviderContainer &c, Builder builder)
        : ProviderElement<State>(c)
        , m_builder(std::move(builder))
    {}

    // Needs a build to have run: with no object to return it rethrows the error which that build
    // stored, and std::rethrow_exception requires a non-null pointer.
    N &notifier()
    {
        if (!m_instance)
            std::rethrow_exception(this->error());
        return *m_instance;
    }
    // The old object is still held while the builder makes the next one, so the two cannot share
    // an address.
    const void *notifierIdentity() const { return m_instance.get(); }

protected:
    void performBuild(Ref &ref) override
    {
        std::shared_ptr<N> next;
        try {
            // A null result takes the same path as a throwing builder, so it is not dereferenced
            // below.
            next = m_builder(ref);
            if (!next)
                throw std::logic_error("state notifier builder returned nothing");
        } catch (...) {
            // A failed build drops the old object too, so notifier() reports the new error instead
            // of returning an object from an earlier build.
            retire();
            this->setError(std::current_exception());
            return;
        }
        retire();
        m_instance = std::move(next);
        // N's constructor has already finished when these fields are set, so it must get its
        // dependencies from the builder.
        NotifierBase &base = *m_instance;
        base.m_element = this;
        base.m_ref = ref;
        this->setShared(static_cast<StateNotifier<State> &>(*m_instance).m_state);
    }

    void onDisposed() override { retire(); }

private:
    // Others may still hold a shared_ptr to the object, so dropping this one is not enough:
    // detach() comes first. Does nothing before the first build or after a failed one.
    void retire()
    {
        if (!m_instance)
            return;
        static_cast<NotifierBase &>(*m_instance).detach();
        m_instance.reset();
    }

    Builder m_builder;
    std::shared_ptr<N> m_instance;
};

template <typename Self, typename N>
struct StateNotifierKindOps : SourceOps<Self, StateNotifierElement<N>>, NotifierOps<Self>
{
};

} // namespace detail

template <typename N>
class StateNotifierProvider
    : public detail::Descriptor<StateNotifierProvider<N>, detail::StateNotifierElement<N>>,
      public detail::StateNotifierKindOps<StateNotifierProvider<N>, N>
{
    using Base = detail::Descriptor<StateNotifierProvider<N>, detail::StateNotifierElement<N>>;

public:
    using Builder = std::function<std::shared_ptr<N>(Ref &)>;

    explicit StateNotifierProvider(Builder builder, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_builder(std::move(builder))
    {}

    Override overrideWith(Builder builder) const
    {
        return this->overrideWithFactory([builder](ProviderContainer &c) {
            return std::make_unique<detail::StateNotifierElement<N>>(c, builder);
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c) const
    {
        return std::make_unique<detail::StateNotifierElement<N>>(c, m_builder);
    }

private:
    Builder m_builder;
};

// One state notifier per argument, made by `builder(ref, arg)`.
template <typename N, typename Arg>
class StateNotifierProviderFamily
    : public detail::FamilyDescriptor<StateNotifierProviderFamily<N, Arg>,
                                      detail::StateNotifierElement<N>, Arg>
{
    using Base = detail::FamilyDescriptor<StateNotifierProviderFamily<N, Arg>,
                                          detail::StateNotifierElement<N>, Arg>;

public:
    using Builder = std::function<std::shared_ptr<N>(Ref &, const Arg &)>;
    template <typename Self> using MemberOps = detail::StateNotifierKindOps<Self, N>;

    explicit StateNotifierProviderFamily(Builder builder,
                                         Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_builder(std::move(builder))
    {}

    Override overrideWith(Builder builder) const
    {
        return this->overrideFamilyWithFactory([builder](ProviderContainer &c, const Arg &arg) {
            return std::make_unique<detail::StateNotifierElement<N>>(
                c, [builder, arg](Ref &ref) { return builder(ref, arg); });
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c, const Arg &arg) const
    {
        // The element may rebuild long after this call, so `arg` is copied. The builder is reached
        // by pointer, so the family must outlive its elements and stay at its address.
        return std::make_unique<detail::StateNotifierElement<N>>(
            c, [builder = &m_builder, arg](Ref &ref) { return (*builder)(ref, arg); });
    }

private:
    Builder m_builder;
};

} // namespace orvat
