/*
 * Holds the completed guide version for the run and passes a completion on to the persistence. The
 * start-up overrides must be installed before the store is first built, since they supply its
 * initial version.
 */
#include "intro_guide_store.h"

namespace orvat {

namespace {
// Taking the shared pointer by value keeps the persistence alive until the write ends.
QCoro::Task<> writeQuietly(std::shared_ptr<IntroGuidePersistence> persistence, int version)
{
    try {
        co_await persistence->writeCompletedVersion(version);
    } catch (...) {
        // Completed for this run either way.
    }
}

QCoro::Task<> alreadyCompleted()
{
    co_return;
}
} // namespace

IntroGuideState IntroGuideStore::build()
{
    return IntroGuideState{ref().watch(initialIntroGuideVersionProvider)};
}

QCoro::Task<> IntroGuideStore::complete()
{
    // With version 1 stored this returns without a write; with 0 the state becomes 1 and the write
    // follows.
    if (state().completedVersion >= currentVersion)
        return alreadyCompleted();
    setState(IntroGuideState{currentVersion});
    return writeQuietly(ref().read(introGuidePersistenceProvider), currentVersion);
}

std::vector<Override> introGuideStartupOverrides(const Preferences &preferences)
{
    auto persistence = std::make_shared<SharedPreferencesIntroGuidePersistence>(preferences);
    const int version = persistence->readCompletedVersion();
    std::vector<Override> overrides;
    // Converted to the base pointer, because that is the provider's value type.
    overrides.push_back(introGuidePersistenceProvider.overrideWithValue(
        std::shared_ptr<IntroGuidePersistence>(persistence)));
    overrides.push_back(initialIntroGuideVersionProvider.overrideWithValue(version));
    return overrides;
}

} // namespace orvat
