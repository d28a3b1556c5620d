#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;
class QValidator;

namespace orvat {

// What a field accepts as it is typed.
enum class AuthInputKind {
    Text,
    Phone,  // digits, "+", "-" and blanks
    Digits, // digits only
};

struct AuthLineFieldOptions
{
    QString hint;
    QWidget *leading = nullptr;  // the field takes it
    QWidget *trailing = nullptr; // the field takes it
    bool masked = false;
    AuthInputKind kind = AuthInputKind::Text;
    int maxLength = 0; // 0: no limit; counted in UTF-16 code units
    int textPixelSize = 17;
    bool underlined = false;
    QColor lineColor = QColor(0xEB, 0xEA, 0xE6);
    QString fieldKey;     // object name of the editor
    QString underlineKey; // object name of the underlined box
};

// One input of the signed-out pages: an optional leading widget, the editor
// and an optional trailing widget in a row 68 high; underlined, in a box 48
// high with a hairline under it that turns green while the editor has the
// focus. Masked text shows "•" for each character. Return or Enter in the
// editor emits submitted().
class AuthLineField : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 68;
    static constexpr int underlinedHeight = 48;

    explicit AuthLineField(AuthLineFieldOptions options, QWidget *parent = nullptr);

    QLineEdit *editor() const { return m_editor; }
    QString text() const;
    void setText(const QString &text);
    void setMasked(bool masked);
    bool isMasked() const { return m_masked; }
    QWidget *trailing() const { return m_trailing; }
    // The box that carries the underline (this field when not underlined).
    QWidget *underlineBox() const { return m_box; }

signals:
    void textChanged(const QString &text);
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Underline;

    AuthLineFieldOptions m_options;
    QWidget *m_box;
    QLineEdit *m_editor;
    QWidget *m_trailing;
    bool m_masked = false;
};

} // namespace orvat
