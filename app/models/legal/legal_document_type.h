#pragma once

#include <QString>

namespace orvat {

// The two legal documents as screens name them.
enum class LegalDocumentType {
    userPolicy,       // "用户协议", document type "user_agreement"
    privacyAgreement, // "隐私政策", document type "privacy_policy"
};

QString legalDocumentTitle(LegalDocumentType type);
QString legalDocumentTypeKey(LegalDocumentType type);

// Which release a document page reads.
enum class LegalDocumentReadScope {
    latest,         // the newest remote release (the default)
    authentication, // the release that registration asks to accept
    login,          // the release in force, as the sign-in page shows it
};

} // namespace orvat
