/*
 * Publishes a second legal release through a scripted remote, lets a new remote state pick it up,
 * and puts that state into the runtime.
 */
#include "legal_release_change.h"

#include "tests/app/models/legal/legal_release_fixture.h"
#include "tests/support/run_task.h"

namespace orvat::test {

LegalReleaseChange::LegalReleaseChange(std::shared_ptr<LegalRuntime> runtime,
                                       std::shared_ptr<Clock> clock, Logger logger)
    : m_runtime(std::move(runtime))
    , m_clock(std::move(clock))
    , m_logger(std::move(logger))
{}

LegalReleaseChange::~LegalReleaseChange()
{
    // The state exists only once apply() has run, hence the null check.
    if (m_state)
        m_state->dispose();
}

void LegalReleaseChange::apply()
{
    LegalReleaseFixture next = LegalReleaseFixture().withNewDocuments(QStringLiteral("v2"));
    next.legalVersion = 2;
    next.legalReleaseId = QStringLiteral("legal-v2");
    m_remote.publish(next.remote(3, QStringLiteral("bootstrap")), next);
    const LegalReleaseFixture package;
    m_state = RemoteLegalState::create(package.binding(), m_remote.sources(), m_clock, m_logger);
    // Both tasks finish before the runtime is given the state, so it never sees one half loaded.
    runTask(m_state->restore());
    runTask(m_state->check());
    m_runtime->setRemoteState(m_state);
}

} // namespace orvat::test
