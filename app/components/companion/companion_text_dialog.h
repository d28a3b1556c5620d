#pragma once

#include "app/components/common/overlay/orvat_alert_dialog.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvat {

class OrvatInputField;

enum class CompanionTextKind {
    Text,    // several lines, at most 1000 characters unless told
    Numeric, // digits only, at most 12 unless told
};

// The one-field dialog of companion pages: the field with its label and a
// counter, "返回" (closes with nothing) and "确认" (closes with the trimmed
// text; does nothing while that is empty).
class CompanionTextDialog : public OrvatAlertDialog
{
    Q_OBJECT
public:
    CompanionTextDialog(const QString &title, const QString &label, std::optional<int> maxLength,
                        CompanionTextKind kind, QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    QString text() const;
    void setText(const QString &text);
    // The editor: a QLineEdit for numbers, a QPlainTextEdit for text.
    QWidget *editor() const;
    QLabel *counter() const { return m_counter; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    void textEdited();
    void confirm();

    CompanionTextKind m_kind;
    int m_maxLength;
    OrvatInputField *m_field = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Shows the dialog and resolves with the trimmed text, or nothing when it is
// left with "返回" or dismissed.
QCoro::Task<std::optional<QString>> companionTextDialog(
    const QWidget *context, QString title, QString label = QStringLiteral("请填写说明"),
    std::optional<int> maxLength = std::nullopt, CompanionTextKind kind = CompanionTextKind::Text);

} // namespace orvat
