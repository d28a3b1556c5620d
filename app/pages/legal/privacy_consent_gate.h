#pragma once

#include "app/components/legal/privacy_consent_content.h"
#include "app/models/legal/privacy_consent_presentation.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class OrvatGateApp;

// What the consent gate works with.
struct PrivacyConsentGateOptions
{
    // Is consent to the release in force on record? (LegalRuntime::readAccepted)
    std::function<QCoro::Task<bool>()> readAccepted;
    // Records consent. (LegalRuntime::accept)
    std::function<QCoro::Task<>()> accept;
    // The application to show once consent is read or given.
    std::function<QWidget *()> buildApplication;
    PrivacyConsentPresentation presentation;
    // The verified text of a document by asset path. (LegalRuntime::document)
    std::function<QCoro::Task<QString>(QString)> loadDocument;
};

// The first screen of the application: it reads whether consent to the
// release in force is on record and, if not, shows the consent screen; once
// consent is read or given it builds the application, which then replaces
// everything. Declining only shows the declined text; nothing is stored.
class PrivacyConsentGate : public QWidget
{
    Q_OBJECT
public:
    explicit PrivacyConsentGate(PrivacyConsentGateOptions options, QWidget *parent = nullptr);

    bool isChecking() const { return m_checking; }
    bool readFailed() const { return m_readFailed; }
    bool isSaving() const { return m_saving; }
    bool isDeclined() const { return m_declined; }
    std::optional<QString> errorMessage() const { return m_error; }
    // The application, once built.
    QWidget *application() const { return m_application; }
    // The consent screen while it shows.
    PrivacyConsentContent *content() const { return m_content; }

    void read();
    void accept();
    void decline();
    void openDocument(const QString &label);

private:
    friend struct PrivacyConsentGateRun;

    void showChecking();
    void showReadFailure();
    void showConsent();
    void buildApplication();

    PrivacyConsentGateOptions m_options;
    OrvatGateApp *m_shell;
    QPointer<PrivacyConsentContent> m_content;
    QPointer<QWidget> m_application;
    bool m_checking = true;
    bool m_readFailed = false;
    bool m_saving = false;
    bool m_declined = false;
    std::optional<QString> m_error;
};

// The consent content laid out as a page: centred at the top, at most 480 wide.
QWidget *consentPage(QWidget *content);

} // namespace orvat
