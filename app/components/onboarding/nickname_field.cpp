/*
 * Builds a one-line editor with a counter inside a rounded box and holds the text to the character
 * limit. Edits by the user pass the validator, while setText() cuts its text beforehand. Each text
 * change gives the validator its new comparison text and rewrites the counter; Return is passed on
 * as submitted().
 */
#include "nickname_field.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/grapheme_count.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>

namespace orvat {

namespace {

// Counts clusters rather than code units. A full field refuses more (the
// change is undone); a shorter one takes a paste cut to the limit. The field
// tells it the text it holds, since the editor already shows the change while
// it is being validated.
class GraphemeLimit : public QValidator
{
public:
    GraphemeLimit(int limit, QObject *parent)
        : QValidator(parent)
        , m_limit(limit)
    {}

    void setCurrent(const QString &text) { m_current = text; }

    State validate(QString &input, int &pos) const override
    {
        if (graphemeCount(input) <= m_limit)
            return Acceptable;
        // m_current is the text before the edit. With a limit of 12, a field holding 12 that would
        // grow to 13 is refused, while one holding 5 that would grow to 20 goes on to be cut to
        // 12.
        if (graphemeCount(m_current) >= m_limit)
            return Invalid;
        input = leadingGraphemes(input, m_limit);
        // The cursor position counts code units and may lie past the end of the shortened text, so
        // it is pulled back to the end.
        pos = std::min<int>(pos, int(input.size()));
        return Acceptable;
    }

private:
    int m_limit;
    QString m_current;
};

// The rounded grey box the editor and the counter sit in.
class NicknameBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hasFocusWithin() ? OrvatColors::brand : OrvatColors::outline, 1));
        painter.setBrush(OrvatColors::pageBackground);
        // A one-pixel pen is centred on its path; the half-pixel inset puts the outline on whole
        // pixels and keeps it inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    bool hasFocusWithin() const
    {
        const QWidget *focus = QApplication::focusWidget();
        return focus && isAncestorOf(focus);
    }
};

} // namespace

NicknameField::NicknameField(QWidget *parent)
    : QWidget(parent)
{
    auto *box = new NicknameBox(this);
    box->setObjectName(QStringLiteral("complete-profile-nickname-box"));
    box->setFixedHeight(52);

    m_editor = new QLineEdit(box);
    m_editor->setObjectName(QStringLiteral("complete-profile-nickname-field"));
    m_editor->setPlaceholderText(QStringLiteral("请输入昵称"));
    m_editor->setAccessibleName(QStringLiteral("你的昵称"));
    m_editor->setFrame(false);
    m_editor->setFont(orvatFont(16, 500));
    // setValidator() does not take ownership, so the editor is made the validator's parent.
    auto *limit = new GraphemeLimit(maxCharacters, m_editor);
    m_editor->setValidator(limit);
    // textChanged also fires for changes made in code, which keeps the validator's copy in step
    // after setText(). Both start out empty.
    connect(m_editor, &QLineEdit::textChanged, limit,
            [limit](const QString &text) { limit->setCurrent(text); });
    m_editor->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; color: #1C1F1B; border: none; padding: 0; }"));

    m_counter = new OrvatLabel(box);
    m_counter->setObjectName(QStringLiteral("complete-profile-nickname-counter"));
    m_counter->setFont(orvatFont(13, 400));
    QPalette palette = m_counter->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    m_counter->setPalette(palette);

    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(m_editor, 1);
    row->addWidget(m_counter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);

    connect(m_editor, &QLineEdit::textChanged, this, &NicknameField::refreshCounter);
    connect(m_editor, &QLineEdit::returnPressed, this, &NicknameField::submitted);
    // The box's outline follows the focus.
    connect(qApp, &QApplication::focusChanged, box, [box] { box->update(); });
    // No textChanged has fired yet, so the counter needs this first call to read "0/12".
    refreshCounter();
}

QString NicknameField::text() const
{
    return m_editor->text();
}

void NicknameField::setText(const QString &text)
{
    // A text of 15 clusters arrives as 12 and meets the validator's first test, whatever the field
    // held before.
    m_editor->setText(leadingGraphemes(text, maxCharacters));
}

void NicknameField::refreshCounter()
{
    // Counted in clusters like the limit itself; the string's size would give a higher number for
    // many emoji.
    m_counter->setText(QString::number(graphemeCount(m_editor->text())) + QStringLiteral("/") +
                       QString::number(maxCharacters));
}

} // namespace orvat
