#pragma once

// Providers: the app's state, in one ProviderContainer.
//
// Declare providers as immutable globals in headers; all their state lives in
// the container, created on first use. Everything runs on the UI thread.
//
//   // derived value (CTAD works for Provider, FutureProvider, StreamProvider)
//   inline const Provider<int> doubledProvider([](Ref &ref) { return ref.watch(counterProvider) * 2; });
//   // settable value
//   inline const StateProvider<int> counterProvider(0);
//   // a class with a state and operations (Notifier<State>; build() gives the state)
//   inline const NotifierProvider<SessionStore> sessionStoreProvider;
//   // asynchronous value: AsyncValue<T> (loading / value / error); builder takes Ref by value
//   static QCoro::Task<Profile> loadProfile(Ref ref);
//   inline const FutureProvider<Profile> profileProvider(loadProfile);
//   inline const AsyncNotifierProvider<ProfileEditor> profileEditorProvider;  // AsyncNotifier<T>
//   inline const StreamProvider<Presence> presenceProvider([](Ref &ref) { return ...stream(); });
//   inline const StateNotifierProvider<Player> playerProvider([](Ref &ref) { return std::make_shared<Player>(); });
//   // families: one provider per argument (QString, integers, enums, tuples, or a
//   // struct with operator== and qHash(const T &, size_t))
//   inline const FutureProviderFamily<Group, qint64> groupProvider(loadGroup);   // loadGroup(Ref, qint64)
//   ref.watch(groupProvider(42));
//   // auto-dispose: ends at the end of the event-loop turn in which it lost its
//   // last listener or watcher (re-listening within the same turn keeps it)
//   inline const FutureProvider<Page> pageProvider(loadPage, AutoDispose);
//
// Using them (Ref in builders and notifiers; the container at the root and in tests):
//   ref.watch(p)                 value; this provider rebuilds when p changes
//                                (onDispose callbacks of the old build run first)
//   ref.watch(p.select(f))       only a change of f(value) (==) rebuilds
//   ref.read(p)                  value now, no subscription
//   ref.listen(p, [](const T *previous, const T &next) {...}, Fire::Immediately)
//                                synchronous callback, no rebuild; ends with the build
//   ref.onDispose(cb)            when this build ends (rebuild or disposal)
//   ref.invalidate(p)            dispose p's state now; rebuilt at once if listened, else lazily
//   co_await ref.refresh(asyncP) invalidate and await the new load
//   ref.keepAlive()              keep this auto-dispose provider alive until link.close()
//   ref.mounted()                false once this build was replaced: check after co_await
//   container.read(p.notifier()).rename(...)         call a notifier
//   co_await container.read(asyncP.future())         await the current load
//   auto sub = container.listen(p, cb);              keeps p alive while `sub` lives
//   container.keepAlive(p)       create now, keep until the container ends (reverse order)
//   ProviderContainer c({counterProvider.overrideWithValue(3),
//                        repoProvider.overrideWith([](Ref &) { return fakeRepo(); }),
//                        groupProvider(7).overrideWithValue(group),         // one member
//                        groupProvider.overrideWith(loadFakeGroup)});       // whole family
//
// Rules:
// - A provider notifies only when its new value differs (operator==); a type
//   without operator== notifies on every new value.
// - Changes propagate synchronously and glitch-free: dependencies rebuild
//   before dependents, each provider at most once per change; listeners run
//   after the graph settled, in order. Unlistened providers rebuild on read.
// - A builder that throws puts its provider in error: read/watch rethrow it
//   (async kinds: AsyncValue error). Nothing is swallowed.
// - Notifier coroutines: `const auto alive = lifetime();` first, `if (!alive)
//   co_return;` after every co_await. A disposed notifier's setState is ignored.
// - Never write a capturing coroutine lambda (GCC 12): builders call static
//   coroutine functions taking Ref and arguments by value.
// - Widgets: framework/widgets/consumer_widget.h (ConsumerWidget, rebuild()
//   with watch()), provider_watcher.h (for any widget), provider_scope.h.

#include "framework/state/async_notifier_provider.h"
#include "framework/state/async_value.h"
#include "framework/state/future_provider.h"
#include "framework/state/notifier_provider.h"
#include "framework/state/provider_container.h"
#include "framework/state/state_notifier_provider.h"
#include "framework/state/state_provider.h"
#include "framework/state/stream_provider.h"
#include "framework/state/value_provider.h"
