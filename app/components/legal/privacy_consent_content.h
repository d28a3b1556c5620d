#pragma once

#include <QScrollArea>
#include <QStringList>
#include <optional>

class QLabel;
class QPushButton;

namespace orvat {

class LegalSectionCard;

// What the consent screen body shows; it is shared by the consent gate and the
// remote legal update page.
struct PrivacyConsentContentOptions
{
    bool updated = false;
    // Only "我知道了", no decline (a notice that needs no consent).
    bool acknowledgeOnly = false;
    std::optional<QString> introReplacement;    // the second paragraph
    std::optional<QString> declinedReplacement; // the text after a decline
    QStringList documentLabels;
    QString declineLabel = QStringLiteral("暂不同意");
    std::optional<QString> effectiveDate;
    std::optional<QString> effectiveNotice;
    std::optional<QString> changeSummary;
};

// The consent screen body, top to bottom in a vertical scroll view: the title
// ("协议更新" or "欢迎使用 Sorvane"), the effective notice or date, the change
// summary in a tinted box, two paragraphs, a card with a row per document, an
// error in red, the declined text, the primary button and "暂不同意". The
// owner reacts to its signals and sets saving, declined and the error.
class PrivacyConsentContent : public QScrollArea
{
    Q_OBJECT
public:
    explicit PrivacyConsentContent(PrivacyConsentContentOptions options, QWidget *parent = nullptr);

    void setSaving(bool saving);
    void setDeclined(bool declined);
    void setErrorMessage(const std::optional<QString> &message);

    bool isSaving() const { return m_saving; }
    bool isDeclined() const { return m_declined; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }
    const PrivacyConsentContentOptions &options() const { return m_options; }

    static QString defaultIntro();
    static QString defaultDeclinedText();

signals:
    void acceptRequested();
    void declineRequested();
    void documentRequested(const QString &label);

private:
    void refresh();

    PrivacyConsentContentOptions m_options;
    LegalSectionCard *m_documents;
    QLabel *m_error;
    QLabel *m_declinedText;
    QPushButton *m_accept;
    QPushButton *m_decline = nullptr;
    bool m_saving = false;
    bool m_declined = false;
};

} // namespace orvat
