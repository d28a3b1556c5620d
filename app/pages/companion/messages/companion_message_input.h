#pragma once

#include <QPlainTextEdit>

namespace orvat {

// The message line: plain text of one to four lines (then it scrolls), at
// most `maxLength` UTF-16 units. Enter sends and Shift+Enter breaks the line,
// as in the chat composer; Enter while an input method composes only commits
// the composition. What does not fit is cut from the text just entered,
// never while the input method composes and never inside a character.
class CompanionMessageInput : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int maxLength = 2000;
    static constexpr int maxLines = 4;

    explicit CompanionMessageInput(QWidget *parent = nullptr);

    bool composing() const { return !m_preedit.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Enter was pressed (without Shift, nothing composing).
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void contentsChanged(int position, int removed, int added);
    void enforceLimit();
    void commitPreedit();
    void updateHeight();

    QString m_preedit;
    // Where the text entered since the last check lies, to cut from there.
    int m_pendingFrom = -1;
    int m_pendingTo = -1;
    bool m_limiting = false;
};

} // namespace orvat
