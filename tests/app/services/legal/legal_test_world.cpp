/*
 * Feeds a LegalRuntime from an editable fixture and runs its tasks to completion, so that tests
 * can call it synchronously.
 */
#include "legal_test_world.h"

#include "tests/support/run_task.h"

namespace orvat::test {

LegalTestWorld::LegalTestWorld() = default;

QByteArray LegalTestWorld::manifestBytes() const
{
    return toJsonBytes(release.json());
}

QString LegalTestWorld::cacheKey() const
{
    return LegalRuntime::cacheKey(release.binding());
}

LegalAssetReader LegalTestWorld::assets()
{
    // The reader captures this world, which therefore has to outlive the runtime. A replaced file
    // wins over the fixture's manifest and documents, and its nullopt is returned as a missing
    // file.
    return [this](const QString &path) -> std::optional<QByteArray> {
        if (shippedRelease)
            return readApplicationAsset(path);
        if (replacedFiles.contains(path))
            return replacedFiles.value(path);
        if (path == LegalRuntime::manifestAsset())
            return manifestBytes();
        const auto files = release.assets();
        if (files.contains(path))
            return files.value(path);
        return std::nullopt;
    };
}

std::shared_ptr<LegalRuntime> LegalTestWorld::runtime()
{
    // Creation waits for the first use, so a test can seed preferences beforehand.
    if (!m_runtime)
        m_runtime = LegalRuntime::create(preferences(), clock, assets(), engine.logger());
    return m_runtime;
}

std::shared_ptr<LegalRuntime> LegalTestWorld::restart()
{
    m_runtime.reset();
    return runtime();
}

void LegalTestWorld::load()
{
    runTask(runtime()->load());
}

void LegalTestWorld::accept()
{
    runTask(runtime()->accept());
}

bool LegalTestWorld::readAccepted()
{
    return runTask(runtime()->readAccepted());
}

} // namespace orvat::test
