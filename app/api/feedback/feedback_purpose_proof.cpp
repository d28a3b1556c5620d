/*
 * Supplies the default proof source, which can be created freely and throws only when called.
 */
#include "feedback_purpose_proof.h"

#include "app/models/legal/legal_errors.h"

namespace orvat {

PurposeProofSource missingPurposeProofSource(Ref &)
{
    return [](const QString &, const QString &) -> OrderedJson {
        throw LegalStateError(QStringLiteral("Legal runtime unavailable"));
    };
}

} // namespace orvat
