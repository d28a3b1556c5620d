#pragma once

#include "app/api/auth/auth_legal_binding.h"

#include <memory>

namespace orvat {

class LegalRuntime;

// Legal-bound sign-in bodies take their proof and consents from the legal
// runtime, asked anew for every request so a remote update in force counts.
class LegalRuntimeAuthBinding final : public AuthLegalBinding
{
public:
    explicit LegalRuntimeAuthBinding(std::shared_ptr<LegalRuntime> runtime);

    OrderedJson proof() const override;
    OrderedJson consents(bool agreementTicked) const override;

private:
    std::shared_ptr<LegalRuntime> m_runtime;
};

} // namespace orvat
