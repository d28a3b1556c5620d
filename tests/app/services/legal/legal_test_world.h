#pragma once

#include "app/services/legal/legal_runtime.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/models/legal/legal_release_fixture.h"
#include "tests/support/test_engine.h"

#include <QHash>
#include <memory>
#include <optional>

namespace orvat::test {

// A legal runtime over in-memory preferences, a virtual clock (2026-01-01)
// and a shipped release made of a fixture, whose files a test may change
// between calls.
class LegalTestWorld
{
public:
    LegalTestWorld();

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // The shipped release; the manifest and documents are read from it on every read.
    LegalReleaseFixture release;
    // Files that replace (or, as nullopt, remove) the release's own.
    QHash<QString, std::optional<QByteArray>> replacedFiles;

    // Reads the release shipped with the application instead of the fixture.
    bool shippedRelease = false;

    Preferences preferences() const { return Preferences(engine.messenger()); }
    LegalAssetReader assets();
    std::shared_ptr<LegalRuntime> runtime();
    // A fresh runtime, as after a restart of the application.
    std::shared_ptr<LegalRuntime> restart();

    void load();
    void accept();
    bool readAccepted();

    // The bytes of the manifest as shipped.
    QByteArray manifestBytes() const;
    // The preference key of the shipped release's remote legal cache.
    QString cacheKey() const;

private:
    std::shared_ptr<LegalRuntime> m_runtime;
};

} // namespace orvat::test
