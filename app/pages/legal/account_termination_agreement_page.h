#pragma once

#include "app/components/legal/legal_page_scaffold.h"

namespace orvat {

// "账号注销协议". The agreement is a page of the service's web site, which the
// embedded web view of this build cannot load (it loads nothing from
// outside), so the page says where to read it instead.
class AccountTerminationAgreementPage : public LegalPageScaffold
{
    Q_OBJECT
public:
    explicit AccountTerminationAgreementPage(QWidget *parent = nullptr);

    static QString unsupportedText();
};

// Opens the page above everything of `context`'s application.
void showAccountTerminationAgreement(QWidget *context);

} // namespace orvat
