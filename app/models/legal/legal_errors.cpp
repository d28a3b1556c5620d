/*
 * Both errors keep the QString message beside the std::string copy that what() returns.
 */
#include "legal_errors.h"

namespace orvat {

LegalFormatError::LegalFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

LegalStateError::LegalStateError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

} // namespace orvat
