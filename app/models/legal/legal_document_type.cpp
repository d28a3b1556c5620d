/*
 * Maps a legal document type to its Chinese title and to the type key that consent events are
 * checked against.
 */
#include "legal_document_type.h"

namespace orvat {

QString legalDocumentTitle(LegalDocumentType type)
{
    return type == LegalDocumentType::userPolicy ? QStringLiteral("用户协议")
                                                 : QStringLiteral("隐私政策");
}

QString legalDocumentTypeKey(LegalDocumentType type)
{
    return type == LegalDocumentType::userPolicy ? QStringLiteral("user_agreement")
                                                 : QStringLiteral("privacy_policy");
}

} // namespace orvat
