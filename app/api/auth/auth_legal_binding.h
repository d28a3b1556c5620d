#pragma once

#include "framework/json/json.h"

namespace orvat {

// What a legal-bound sign-in body carries from the legal release in force:
// the consent proof, and the consents of the ticked agreement. Either fails
// (with the legal runtime's own error) when no consent is on record.
class AuthLegalBinding
{
public:
    virtual ~AuthLegalBinding() = default;
    virtual OrderedJson proof() const = 0;
    virtual OrderedJson consents(bool agreementTicked) const = 0;
};

} // namespace orvat
