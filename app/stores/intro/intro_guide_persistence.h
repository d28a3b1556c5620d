#pragma once

#include "framework/plugins/preferences.h"

#include <qcoro/qcorotask.h>

namespace orvat {

// Where the completed intro-guide version is kept between runs.
class IntroGuidePersistence
{
public:
    virtual ~IntroGuidePersistence() = default;
    virtual QCoro::Task<> writeCompletedVersion(int version) = 0;
};

// Keeps nothing: the guide shows again at every start.
class MemoryIntroGuidePersistence final : public IntroGuidePersistence
{
public:
    QCoro::Task<> writeCompletedVersion(int version) override;
};

// The version as the integer preference "sorvane_intro_guide_version".
class SharedPreferencesIntroGuidePersistence final : public IntroGuidePersistence
{
public:
    static QString key() { return QStringLiteral("sorvane_intro_guide_version"); }

    // `preferences` must be open before the version is read.
    explicit SharedPreferencesIntroGuidePersistence(Preferences preferences);

    // 0 when nothing (or no integer) is stored.
    int readCompletedVersion() const;
    // Fails (std::runtime_error) when the preferences store refuses the write.
    QCoro::Task<> writeCompletedVersion(int version) override;

private:
    Preferences m_preferences;
};

} // namespace orvat
