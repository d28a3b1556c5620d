/*
 * Shows one legal update in the consent content and hands the user's answer to the remote state.
 * The buttons lead to choose, which locks the page and starts a coroutine; that stores the answer,
 * unlocks the page if it still exists and ends with an error, the declined view or the completion.
 * Documents take a separate path, from label to asset to the text the state holds.
 */
#include "remote_legal_update_page.h"

#include "app/components/legal/legal_html_view.h"
#include "app/components/legal/legal_notice.h"
#include "app/components/legal/legal_page_scaffold.h"
#include "app/components/legal/privacy_consent_content.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/models/legal/privacy_consent_presentation.h"
#include "framework/async/spawn.h"
#include "privacy_consent_gate.h"

#include <QVBoxLayout>

namespace orvat {

struct RemoteLegalUpdatePageRun
{
    static QCoro::Task<> choose(QPointer<RemoteLegalUpdatePage> page, bool accept)
    {
        // Both are copied because the page may be gone when the wait below ends, for example when
        // the host swaps its overlay.
        const auto state = page->m_state;
        const RemoteLegalUpdate update = page->m_update;
        bool stored = false;
        try {
            auto choosing = state->choose(update, accept);
            co_await std::move(choosing);
            stored = true;
        } catch (...) {
            // Not stored is the failure: the error below says so.
        }
        // The answer has been handed to the state by now; without the page there is just nothing
        // left to show.
        if (!page)
            co_return;
        page->m_saving = false;
        page->m_content->setSaving(false);
        if (!stored) {
            page->m_error = QStringLiteral("无法保存选择，请重试");
            page->m_content->setErrorMessage(page->m_error);
            co_return;
        }
        // Declining "contact_match" goes on to the completion just as accepting does. Declining
        // "bootstrap" stops here with the page unlocked, so the user can still accept.
        if (!accept && update.scopeKey() == QLatin1String("bootstrap")) {
            page->m_declined = true;
            page->m_content->setDeclined(true);
            co_return;
        }
        if (page->m_onComplete)
            page->m_onComplete();
    }
};

// The test for consent comes first, so a notice about the "bootstrap" scope gets the notice text
// and not the one asking for agreement.
QString RemoteLegalUpdatePage::introFor(const RemoteLegalUpdate &update)
{
    if (!update.requiresConsent())
        return QStringLiteral("本次为说明更新，不改变您的已有授权。您可以查看更新后的完整正文。");
    if (update.scope() == QLatin1String("bootstrap"))
        return QStringLiteral("请查看本次涉及基础服务的处理变化。同意后继续；相机、通讯录等可选用途"
                              "仍会单独征求确认。");
    // Every scope other than "bootstrap" and "contact_match" gets the diagnostics wording, so a
    // further purpose needs a branch of its own.
    const QString purpose = update.scope() == QLatin1String("contact_match")
                                ? QStringLiteral("通讯录匹配")
                                : QStringLiteral("诊断反馈");
    return QStringLiteral("本次更新仅涉及") + purpose +
           QStringLiteral("。暂不同意不影响其他基础服务，使用该功能时仍需单独确认。");
}

RemoteLegalUpdatePage::RemoteLegalUpdatePage(std::shared_ptr<RemoteLegalState> state,
                                             RemoteLegalUpdate update,
                                             std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_update(std::move(update))
    , m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("remote_legal_update_page"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);

    const auto presentation = PrivacyConsentPresentation::bound(m_update.binding(), true);
    PrivacyConsentContentOptions options;
    options.updated = true;
    options.acknowledgeOnly = !m_update.requiresConsent();
    options.introReplacement = introFor(m_update);
    options.declinedReplacement =
        QStringLiteral("您尚未同意本次基础服务协议更新。您可以继续阅读，或同意后继续。");
    options.documentLabels = presentation.documentLabels();
    options.effectiveDate = presentation.effectiveDate;
    options.changeSummary = presentation.changeSummary;
    m_content = new PrivacyConsentContent(options);
    connect(m_content, &PrivacyConsentContent::acceptRequested, this, [this] { choose(true); });
    connect(m_content, &PrivacyConsentContent::declineRequested, this, [this] { choose(false); });
    connect(m_content, &PrivacyConsentContent::documentRequested, this,
            &RemoteLegalUpdatePage::openDocument);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(consentPage(m_content));
}

void RemoteLegalUpdatePage::choose(bool accept)
{
    // A second click while the first answer is being stored is dropped, so two answers from this
    // page cannot overlap.
    if (m_saving)
        return;
    // The lock and the cleared error must be in place before spawn: the coroutine undoes the lock
    // and may set a new error when it ends.
    m_saving = true;
    m_error.reset();
    m_content->setErrorMessage(std::nullopt);
    m_content->setSaving(true);
    spawn(RemoteLegalUpdatePageRun::choose(this, accept), QStringLiteral("orvat.legal"));
}

void RemoteLegalUpdatePage::openDocument(const QString &label)
{
    const auto presentation = PrivacyConsentPresentation::bound(m_update.binding(), true);
    // A label without an asset and an asset without text end the same way: the page still opens
    // and shows the failure notice under the requested title.
    const auto asset = presentation.assetOf(label);
    const auto text = asset ? m_state->document(m_update, *asset) : std::nullopt;
    auto *page = new LegalPageScaffold(label);
    page->setObjectName(QStringLiteral("remote_legal_document_page"));
    if (text)
        page->setBody(new LegalHtmlDocument(*text));
    else
        page->setBody(new LegalNotice(QStringLiteral("协议加载失败，请返回后重试")));
    spawn(pushPageOver(this, page), QStringLiteral("orvat.legal"));
}

} // namespace orvat
