#pragma once

#include "app/services/legal/legal_runtime.h"
#include "tests/app/services/legal/scripted_remote_legal.h"

#include <memory>

namespace orvat::test {

// Makes a newer legal release the one in force for `runtime`, as a remote
// update of the sign-in scope does, so the consent identity the forms
// recorded when the box was ticked no longer matches.
class LegalReleaseChange
{
public:
    LegalReleaseChange(std::shared_ptr<LegalRuntime> runtime, std::shared_ptr<Clock> clock,
                       Logger logger);
    ~LegalReleaseChange();

    void apply();

private:
    std::shared_ptr<LegalRuntime> m_runtime;
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
    ScriptedRemoteLegal m_remote;
    std::shared_ptr<RemoteLegalState> m_state;
};

} // namespace orvat::test
