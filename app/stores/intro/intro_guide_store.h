#pragma once

#include "framework/state/provider.h"
#include "intro_guide_persistence.h"

#include <memory>
#include <vector>

namespace orvat {

// The highest intro-guide version the user has completed (0: never).
struct IntroGuideState
{
    int completedVersion = 0;

    friend bool operator==(const IntroGuideState &, const IntroGuideState &) = default;
};

// Both overridden at start-up with what the preferences hold; without that
// the guide counts as completed and nothing is kept.
inline const Provider<int> initialIntroGuideVersionProvider([](Ref &) { return 1; });
inline const Provider<std::shared_ptr<IntroGuidePersistence>>
    introGuidePersistenceProvider([](Ref &) -> std::shared_ptr<IntroGuidePersistence> {
        return std::make_shared<MemoryIntroGuidePersistence>();
    });

// Remembers that the first-run intro guide was completed, so the router
// shows it only until then.
class IntroGuideStore : public Notifier<IntroGuideState>
{
public:
    static constexpr int currentVersion = 1;

    // Completed at once for this run (the router reacts), then stored; a
    // failed write only means the guide shows again at the next start.
    QCoro::Task<> complete();

protected:
    IntroGuideState build() override;
};

inline const NotifierProvider<IntroGuideStore> introGuideStoreProvider;

// The start-up sequence's two overrides, read from opened preferences:
// introGuidePersistenceProvider and initialIntroGuideVersionProvider.
std::vector<Override> introGuideStartupOverrides(const Preferences &preferences);

} // namespace orvat
