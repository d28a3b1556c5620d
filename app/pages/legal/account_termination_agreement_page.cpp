/*
 * Builds a page whose body is one fixed, centred, word-wrapped notice, and offers a free function
 * that pushes a new page of this kind over the caller's application.
 */
#include "account_termination_agreement_page.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/spawn.h"

#include <QLabel>

namespace orvat {

QString AccountTerminationAgreementPage::unsupportedText()
{
    return QStringLiteral("当前运行环境不支持协议网页，请在 Android、iOS 或 Web 应用中查看。");
}

AccountTerminationAgreementPage::AccountTerminationAgreementPage(QWidget *parent)
    : LegalPageScaffold(QStringLiteral("账号注销协议"), parent)
{
    setObjectName(QStringLiteral("account_termination_agreement_page"));
    auto *text = new OrvatLabel(unsupportedText());
    text->setObjectName(QStringLiteral("unsupported"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setContentsMargins(24, 24, 24, 24);
    text->setFont(OrvatTextStyles::bodyMedium.font());
    setBody(text);
}

void showAccountTerminationAgreement(QWidget *context)
{
    // The push is a coroutine that lasts as long as the page shows. Spawning it lets this function
    // return without waiting for the page to close.
    spawn(pushPageOver(context, new AccountTerminationAgreementPage),
          QStringLiteral("orvat.legal"));
}

} // namespace orvat
