/*
 * Delegates to the legal runtime and shares its ownership, so the runtime, which must not be null,
 * lives as long as the binding.
 */
#include "legal_runtime_auth_binding.h"

#include "app/services/legal/legal_runtime.h"

namespace orvat {

LegalRuntimeAuthBinding::LegalRuntimeAuthBinding(std::shared_ptr<LegalRuntime> runtime)
    : m_runtime(std::move(runtime))
{}

OrderedJson LegalRuntimeAuthBinding::proof() const
{
    return m_runtime->proof();
}

OrderedJson LegalRuntimeAuthBinding::consents(bool agreementTicked) const
{
    return m_runtime->consents(agreementTicked);
}

} // namespace orvat
