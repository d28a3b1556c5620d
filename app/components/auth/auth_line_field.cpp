/*
 * Builds a single-line input from its options: the editor is set up first, then placed in a row
 * between the optional leading and trailing widgets. The row goes either into an underlined box or
 * straight into the field, and m_box remembers which. The editor's text and Return signals are
 * passed on as the field's own. Its focus changes are seen through an event filter, which tells
 * the underlined box to repaint its line.
 */
#include "auth_line_field.h"

#include "auth_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orvat {

// The 48-high box of an underlined field with its hairline.
class AuthLineField::Underline : public QWidget
{
public:
    Underline(QColor color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {}

    // Only stores the state and schedules a repaint; paintEvent() picks the colour.
    void setFocused(bool focused)
    {
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = m_focused ? AuthStyle::accent : m_color;
        // The hairline is the last pixel row: y = 47 in a box 48 high.
        painter.fillRect(QRect(0, height() - 1, width(), 1), color);
    }

private:
    QColor m_color;
    bool m_focused = false;
};

namespace {

// Returns null for Text, which the constructor takes as no validator. The others belong to
// `parent`, so they are deleted with the editor.
QValidator *validatorFor(AuthInputKind kind, QObject *parent)
{
    switch (kind) {
    case AuthInputKind::Text:
        return nullptr;
    case AuthInputKind::Phone:
        // The whole text has to match, so a letter is refused as it is typed; the star accepts an
        // empty text, so the field can be cleared.
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\- ]*")),
                                               parent);
    case AuthInputKind::Digits:
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")),
                                               parent);
    }
    return nullptr;
}

QString editorStyle(int pixelSize)
{
    return QStringLiteral("QLineEdit { background: transparent; border: none; padding: 12px 0px;"
                          " margin: 0px; font-size: %1px; font-weight: 400; color: #1C1F1B;"
                          " lineedit-password-character: 8226; }"
                          "QLineEdit:focus { border: none; padding: 12px 0px; }")
        .arg(pixelSize);
}

} // namespace

// m_trailing reads m_options and not the parameter, which has been moved from by then. This relies
// on m_options being declared before m_trailing.
AuthLineField::AuthLineField(AuthLineFieldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_trailing(m_options.trailing)
{
    m_editor = new QLineEdit;
    if (!m_options.fieldKey.isEmpty())
        m_editor->setObjectName(m_options.fieldKey);
    m_editor->setPlaceholderText(m_options.hint);
    m_editor->setAccessibleName(m_options.hint);
    m_editor->setStyleSheet(editorStyle(m_options.textPixelSize));
    m_editor->setFrame(false);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = m_editor->palette();
    p.setColor(QPalette::PlaceholderText, AuthStyle::hint);
    m_editor->setPalette(p);
    // Setting a limit of 0 would refuse all input, so without a limit Qt's default stays.
    if (m_options.maxLength > 0)
        m_editor->setMaxLength(m_options.maxLength);
    if (QValidator *validator = validatorFor(m_options.kind, m_editor))
        m_editor->setValidator(validator);
    // Needs m_editor to exist, since the echo mode is set on it.
    setMasked(m_options.masked);
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::textChanged, this, &AuthLineField::textChanged);
    connect(m_editor, &QLineEdit::returnPressed, this, &AuthLineField::submitted);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_options.leading) {
        row->addWidget(m_options.leading, 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }
    // Stretch 1 gives the editor all the width the other widgets leave.
    row->addWidget(m_editor, 1);
    if (m_trailing)
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (m_options.underlined) {
        auto *box = new Underline(m_options.lineColor, this);
        if (!m_options.underlineKey.isEmpty())
            box->setObjectName(m_options.underlineKey);
        box->setFixedHeight(underlinedHeight);
        // Installing the layout makes the box the parent of the row's widgets, which had none from
        // here until now.
        box->setLayout(row);
        outer->addWidget(box);
        m_box = box;
        setFixedHeight(underlinedHeight);
    } else {
        outer->addLayout(row);
        m_box = this;
        setFixedHeight(rowHeight);
    }
    // Focus given to the field lands in the editor.
    setFocusProxy(m_editor);
}

QString AuthLineField::text() const
{
    return m_editor->text();
}

void AuthLineField::setText(const QString &text)
{
    m_editor->setText(text);
}

void AuthLineField::setMasked(bool masked)
{
    m_masked = masked;
    m_editor->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

bool AuthLineField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Without an underline m_box is the field itself, so the cast gives null and nothing is
        // repainted.
        if (auto *underline = dynamic_cast<Underline *>(m_box))
            underline->setFocused(event->type() == QEvent::FocusIn);
    }
    // The event is only watched: passing it on lets the editor handle its focus as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace orvat
