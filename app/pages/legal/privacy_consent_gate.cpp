/*
 * Holds back the application until consent is known, moving one shell through a checking view, a
 * read failure notice or the consent screen. Construction starts the read at once; its result
 * selects the next view, and a saved acceptance leads to the same final step as consent already on
 * record. The asynchronous parts run as coroutines in a friend struct and write their results back
 * into the gate's flags. Building the application is final: it removes the shell, and from then on
 * read() and accept() do nothing.
 */
#include "privacy_consent_gate.h"

#include "app/components/legal/legal_notice.h"
#include "app/components/legal/privacy_consent_content.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/components/startup/orvat_gate_app.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/async/spawn.h"
#include "legal_local_document_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
constexpr int maxContentWidth = 480;
} // namespace

QWidget *consentPage(QWidget *content)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("consent_page"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(maxContentWidth);
    row->addWidget(content, 1, Qt::AlignHCenter);
    return page;
}

// Static coroutines taking a guarded pointer instead of members using `this`, because the gate can
// be destroyed while they are suspended. Each checks the pointer after its await, before touching
// the gate again.
struct PrivacyConsentGateRun
{
    static QCoro::Task<> read(QPointer<PrivacyConsentGate> gate)
    {
        // Three outcomes: empty when the read threw, false when no consent is on record, true when
        // it is. A failed read must not pass for either answer.
        std::optional<bool> accepted;
        try {
            auto reading = gate->m_options.readAccepted();
            accepted = co_await std::move(reading);
        } catch (...) {
            // No answer is the failure: the gate shows it below.
        }
        if (!gate)
            co_return;
        gate->m_checking = false;
        if (!accepted) {
            gate->m_readFailed = true;
            gate->showReadFailure();
        } else if (*accepted) {
            gate->buildApplication();
        } else {
            gate->showConsent();
        }
    }

    static QCoro::Task<> accept(QPointer<PrivacyConsentGate> gate)
    {
        bool saved = false;
        try {
            auto accepting = gate->m_options.accept();
            co_await std::move(accepting);
            // Reached only if the await returned normally; an exception from the call or from the
            // await leaves it false.
            saved = true;
        } catch (...) {
            // Not saved is the failure: the error below says so.
        }
        if (!gate)
            co_return;
        // Cleared on failure too, otherwise accept() would ignore the next press.
        gate->m_saving = false;
        if (saved) {
            gate->buildApplication();
            co_return;
        }
        // Kept in the gate as well as on the screen, so that a consent screen built later starts
        // with the same message.
        gate->m_error = QStringLiteral("无法保存隐私选择，请重试");
        if (gate->m_content) {
            gate->m_content->setErrorMessage(gate->m_error);
            gate->m_content->setSaving(false);
        }
    }
};

PrivacyConsentGate::PrivacyConsentGate(PrivacyConsentGateOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("privacy_consent_gate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shell = new OrvatGateApp(nullptr, this);
    layout->addWidget(m_shell);
    // Comes last because it puts the checking view into the shell right away.
    read();
}

void PrivacyConsentGate::read()
{
    // Also the target of the retry button, hence the reset of both flags below.
    if (m_application)
        return;
    m_checking = true;
    m_readFailed = false;
    showChecking();
    spawn(PrivacyConsentGateRun::read(this), QStringLiteral("orvat.legal"));
}

void PrivacyConsentGate::accept()
{
    // A second press while the first is being saved is dropped, so consent is not recorded twice
    // in parallel.
    if (m_saving || m_application)
        return;
    m_saving = true;
    m_error.reset();
    if (m_content) {
        m_content->setErrorMessage(std::nullopt);
        m_content->setSaving(true);
    }
    spawn(PrivacyConsentGateRun::accept(this), QStringLiteral("orvat.legal"));
}

void PrivacyConsentGate::decline()
{
    // Declining is ignored while an acceptance is being saved. Afterwards the user can still
    // accept, as accept() does not look at the declined flag.
    if (m_saving)
        return;
    m_declined = true;
    if (m_content)
        m_content->setDeclined(true);
}

void PrivacyConsentGate::openDocument(const QString &label)
{
    // A label without a matching asset opens nothing.
    const auto asset = m_options.presentation.assetOf(label);
    if (!asset)
        return;
    spawn(pushPageOver(this, new LegalLocalDocumentPage(label, *asset, m_options.loadDocument)),
          QStringLiteral("orvat.legal"));
}

void PrivacyConsentGate::showChecking()
{
    // The shell is null once the application has replaced it.
    if (!m_shell)
        return;
    m_shell->setHome(legalLoadingView());
}

void PrivacyConsentGate::showReadFailure()
{
    if (!m_shell)
        return;
    auto *notice =
        new LegalNotice(QStringLiteral("无法读取隐私选择，请重试"), LegalNotice::Retry::Offered);
    notice->setObjectName(QStringLiteral("read_failure"));
    connect(notice, &LegalNotice::retryRequested, this, &PrivacyConsentGate::read);
    m_shell->setHome(notice);
}

void PrivacyConsentGate::showConsent()
{
    if (!m_shell)
        return;
    const PrivacyConsentPresentation &p = m_options.presentation;
    PrivacyConsentContentOptions options;
    options.updated = p.updated;
    options.documentLabels = p.documentLabels();
    options.effectiveDate = p.effectiveDate;
    options.effectiveNotice = p.effectiveNotice;
    options.changeSummary = p.changeSummary;
    auto *content = new PrivacyConsentContent(options);
    // The new widget takes over the gate's current flags, which outlive any single consent screen.
    content->setDeclined(m_declined);
    content->setSaving(m_saving);
    content->setErrorMessage(m_error);
    connect(content, &PrivacyConsentContent::acceptRequested, this, &PrivacyConsentGate::accept);
    connect(content, &PrivacyConsentContent::declineRequested, this, &PrivacyConsentGate::decline);
    connect(content, &PrivacyConsentContent::documentRequested, this,
            &PrivacyConsentGate::openDocument);
    m_content = content;
    m_shell->setHome(consentPage(content));
}

void PrivacyConsentGate::buildApplication()
{
    if (m_application)
        return;
    // Without a builder an empty widget stands in, so the gate still reaches its final state.
    QWidget *app = m_options.buildApplication ? m_options.buildApplication() : new QWidget;
    m_application = app;
    // The application replaces everything of the gate.
    m_shell->hide();
    layout()->removeWidget(m_shell);
    // Deferred, since this can run while a signal from the consent screen inside the shell is
    // still being handled; deleting at once would destroy the sender under its own handler.
    m_shell->deleteLater();
    m_shell = nullptr;
    app->setParent(this);
    layout()->addWidget(app);
    // Qt hides a widget when its parent changes, so a visible gate has to show it explicitly. If
    // the gate is not visible yet, showing it later shows the application too.
    if (isVisible())
        app->show();
}

} // namespace orvat
