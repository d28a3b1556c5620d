/*
 * Pairs each kind of crypto failure with a fixed text, so that the message holds no key, nonce or
 * data bytes.
 */
#include "crypto_exception.h"

namespace orvat {
namespace {

const char *describe(CryptoError error)
{
    switch (error) {
    case CryptoError::RandomUnavailable:
        return "secure random source unavailable";
    case CryptoError::InvalidKey:
        return "invalid key size";
    case CryptoError::InvalidNonce:
        return "invalid nonce size";
    case CryptoError::InvalidTag:
        return "invalid authentication tag size";
    case CryptoError::InputTooLarge:
        return "input too large";
    case CryptoError::AuthenticationFailed:
        return "authentication failed";
    case CryptoError::Backend:
        break;
    }
    // Reached by Backend and by a value outside the enumeration; having no default lets compilers
    // warn of a kind without a case.
    return "crypto backend failure";
}

} // namespace

CryptoException::CryptoException(CryptoError error)
    : std::runtime_error(describe(error))
    , m_error(error)
{}

} // namespace orvat
