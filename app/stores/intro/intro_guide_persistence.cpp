/*
 * Reads and writes the completed guide version as one integer preference, with a variant that
 * stores nothing. Reading is synchronous, writing is a task.
 */
#include "intro_guide_persistence.h"

#include <stdexcept>

namespace orvat {

namespace {
// A free coroutine with its own copy of the preferences, so a pending write does not depend on the
// persistence object staying alive.
QCoro::Task<> storeVersion(Preferences preferences, int version)
{
    const bool stored =
        co_await preferences.setInt(SharedPreferencesIntroGuidePersistence::key(), version);
    if (!stored)
        throw std::runtime_error("intro guide version was not stored");
}
} // namespace

QCoro::Task<> MemoryIntroGuidePersistence::writeCompletedVersion(int)
{
    co_return;
}

SharedPreferencesIntroGuidePersistence::SharedPreferencesIntroGuidePersistence(
    Preferences preferences)
    : m_preferences(std::move(preferences))
{}

int SharedPreferencesIntroGuidePersistence::readCompletedVersion() const
{
    return int(m_preferences.getInt(key()).value_or(0));
}

QCoro::Task<> SharedPreferencesIntroGuidePersistence::writeCompletedVersion(int version)
{
    return storeVersion(m_preferences, version);
}

} // namespace orvat
