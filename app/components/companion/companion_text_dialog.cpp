/*
 * Asks for one piece of text, either digits on a single line or free text on several, and returns
 * it trimmed. Exactly one of the two editors is created, and the other methods pick whichever
 * exists. Every edit passes through textEdited, which enforces the limit, updates the counter and
 * decides whether confirming is possible. The coroutine shows the dialog and translates its
 * result.
 */
#include "companion_text_dialog.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orvat {

namespace {

int defaultMaxLength(CompanionTextKind kind)
{
    return kind == CompanionTextKind::Numeric ? 12 : 1000;
}

} // namespace

CompanionTextDialog::CompanionTextDialog(const QString &title, const QString &label,
                                         std::optional<int> maxLength, CompanionTextKind kind,
                                         QWidget *parent)
    : OrvatAlertDialog(parent)
    , m_kind(kind)
    , m_maxLength(std::max(1, maxLength.value_or(defaultMaxLength(kind))))
{
    setObjectName(QStringLiteral("companion-text-dialog"));
    setTitle(title);

    QWidget *editor = nullptr;
    if (kind == CompanionTextKind::Numeric) {
        m_line = new QLineEdit;
        m_line->setMaxLength(m_maxLength);
        // Digits only, whatever is typed or pasted.
        m_line->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_line));
        m_line->setInputMethodHints(Qt::ImhDigitsOnly);
        // Enter confirms directly and does not go through the button, so confirm has to check the
        // text itself.
        connect(m_line, &QLineEdit::returnPressed, this, &CompanionTextDialog::confirm);
        editor = m_line;
    } else {
        m_plain = new QPlainTextEdit;
        // Tab moves on to the buttons instead of inserting a tab character, which keeps the dialog
        // usable by keyboard.
        m_plain->setTabChangesFocus(true);
        m_plain->setInputMethodHints(Qt::ImhMultiLine);
        m_plain->setFixedHeight(96);
        editor = m_plain;
    }
    m_field = new OrvatInputField(editor, orvatInputDecoration(QString(), label));
    // Styling the editor touches its document: listen only once the counter exists.
    if (m_line)
        connect(m_line, &QLineEdit::textChanged, this, &CompanionTextDialog::textEdited);
    if (m_plain)
        connect(m_plain, &QPlainTextEdit::textChanged, this, &CompanionTextDialog::textEdited);
    m_counter = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_counter->setObjectName(QStringLiteral("companion-text-dialog-counter"));
    m_counter->setAlignment(Qt::AlignRight);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_field);
    column->addWidget(m_counter);
    setContentWidget(content);

    m_back = new QPushButton(QStringLiteral("返回"));
    m_confirm = new QPushButton(QStringLiteral("确认"));
    // Closes without a value, which the caller receives as a cancelled dialog.
    connect(m_back, &QPushButton::clicked, this, [this] { popOverlay(m_back); });
    connect(m_confirm, &QPushButton::clicked, this, &CompanionTextDialog::confirm);
    setActions({m_back, m_confirm});
    // Runs once by hand, since nothing has been typed yet: it fills the counter, for example
    // 0/1000, and disables the confirm button.
    textEdited();
}

QWidget *CompanionTextDialog::editor() const
{
    return m_field->editor();
}

QString CompanionTextDialog::text() const
{
    return m_line ? m_line->text() : m_plain->toPlainText();
}

void CompanionTextDialog::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_plain->setPlainText(text);
}

void CompanionTextDialog::textEdited()
{
    // The signals are connected before the button is created, so edits during construction end
    // here.
    if (!m_confirm)
        return;
    if (m_plain) {
        // A paste may run past the limit; keep the first characters.
        const QString current = m_plain->toPlainText();
        // Only the multi-line editor needs this, as QPlainTextEdit has no length limit of its own
        // while the line edit got one in the constructor.
        if (current.size() > m_maxLength) {
            // Setting the text would emit textChanged and enter this method again, so signals stay
            // blocked until the shortened text and cursor are in place.
            const QSignalBlocker block(m_plain);
            m_plain->setPlainText(current.left(m_maxLength));
            m_plain->moveCursor(QTextCursor::End);
        }
    }
    // Counted untrimmed and in UTF-16 units: three spaces show as 3/1000 although the confirm
    // button stays disabled, and a character outside the basic plane counts as two.
    const QString counted = text();
    m_counter->setText(QStringLiteral("%1/%2").arg(counted.size()).arg(m_maxLength));
    m_counter->setAccessibleName(
        QStringLiteral("已输入%1个字符，最多%2个").arg(counted.size()).arg(m_maxLength));
    m_confirm->setEnabled(!counted.trimmed().isEmpty());
}

void CompanionTextDialog::confirm()
{
    const QString trimmed = text().trimmed();
    // The button is disabled for blank text, but Enter in an empty numeric field still arrives
    // here.
    if (trimmed.isEmpty())
        return;
    popOverlay(m_confirm, trimmed);
}

QCoro::Task<std::optional<QString>> companionTextDialog(const QWidget *context, QString title,
                                                        QString label, std::optional<int> maxLength,
                                                        CompanionTextKind kind)
{
    auto *dialog = new CompanionTextDialog(title, label, maxLength, kind);
    const std::any result = co_await showOrvatDialog(context, dialog);
    // Only confirm hands over a QString; any other way of closing leaves the cast null and gives
    // nullopt.
    if (const auto *text = std::any_cast<QString>(&result))
        co_return *text;
    co_return std::nullopt;
}

} // namespace orvat
