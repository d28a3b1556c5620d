#pragma once

// Providers: the app's state, held in one ProviderContainer.
//
// Declare providers as immutable globals in headers; their state lives in the
// container and is created on first use. Everything runs on the UI thread.
//
// Kinds (CTAD works for Provider, FutureProvider and StreamProvider):
//
//   inline const StateProvider<int> counterProvider(0);                  // settable value
//   inline const Provider<int> doubledProvider(                          // derived value
//       [](Ref &ref) { return ref.watch(counterProvider) * 2; });
//   inline const NotifierProvider<SessionStore> sessionStoreProvider;    // Notifier<State>
//   static QCoro::Task<Profile> loadProfile(Ref ref);                    // Ref by value
//   inline const FutureProvider<Profile> profileProvider(loadProfile);   // AsyncValue<Profile>
//   inline const AsyncNotifierProvider<ProfileEditor> editorProvider;    // AsyncNotifier<T>
//   inline const StreamProvider<Presence> presenceProvider(
//       [](Ref &ref) { return ref.watch(imClientProvider)->presence(); });
//   inline const StateNotifierProvider<Player> playerProvider(           // StateNotifier<State>
//       [](Ref &ref) { return std::make_shared<Player>(); });
//
// Families, one provider per argument (QString, integers, enums, tuples, or a
// struct with operator== and qHash(const T &, size_t)):
//
//   static QCoro::Task<Group> loadGroup(Ref ref, qint64 id);
//   inline const FutureProviderFamily<Group, qint64> groupProvider(loadGroup);
//   ref.watch(groupProvider(42));
//
// Auto-dispose (any kind, family or not): the state ends at the end of the
// event-loop turn in which the provider lost its last listener or watcher;
// listened to again within that turn, it stays.
//
//   inline const FutureProvider<Page> pageProvider(loadPage, AutoDispose);
//
// Use (Ref in builders and notifiers; the container at the root and in tests):
//
//   ref.watch(p)                 the value; this provider rebuilds when p changes (the
//                                old build's onDispose callbacks run first)
//   ref.watch(p.select(f))       rebuilds only when f(value) changes (==)
//   ref.read(p)                  the value now, no subscription
//   ref.listen(p, [](const T *previous, const T &next) {}, Fire::Immediately)
//                                synchronous callback, no rebuild; ends with the build
//   ref.onDispose(cb)            runs when this build ends (rebuild or disposal)
//   ref.invalidate(p)            drops p's state now; rebuilt at once if listened, else on read
//   co_await ref.refresh(asyncP) invalidates and awaits the new load
//   ref.keepAlive()              keeps this auto-dispose provider until link.close()
//   ref.mounted()                false once this build was replaced: check after co_await
//   container.read(p.notifier()).rename(name);     call a notifier
//   co_await container.read(asyncP.future());      await the current load
//   auto sub = container.listen(p, callback);      keeps p alive while `sub` lives
//   container.keepAlive(p);                        create now, keep till the container ends
//   ProviderContainer c({counterProvider.overrideWithValue(3),
//                        repositoryProvider.overrideWith([](Ref &) { return fake(); }),
//                        groupProvider(7).overrideWithValue(group),      // one member
//                        groupProvider.overrideWith(loadFakeGroup)});    // the whole family
//
// Rules:
// - A provider notifies only when its new value differs (operator==); a type
//   without operator== notifies on every new value.
// - Changes propagate synchronously and glitch-free: dependencies rebuild
//   before dependents, each provider at most once per change; listeners run
//   after the graph settled, in order. Unlistened providers rebuild on read.
// - A builder that throws puts its provider in error: read/watch rethrow it
//   (async kinds: an AsyncValue error). Nothing is swallowed.
// - Notifier coroutines: `const auto alive = lifetime();` first, then
//   `if (!alive) co_return;` after every co_await. A disposed notifier
//   ignores setState.
// - Never write a capturing coroutine lambda (GCC 12): builders call static
//   coroutine functions that take Ref and arguments by value.
// - Widgets: framework/widgets/consumer_widget.h (ConsumerWidget: rebuild()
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
