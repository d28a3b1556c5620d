#pragma once

#include <QPlainTextEdit>

namespace orvat {

// Plain text of at most `lengthLimit` UTF-16 units. What does not fit is cut
// from the text just entered, never from what was there, and never while the
// input method is still composing (the cut waits for the commit and never
// splits a character).
class OrvatLimitedTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit OrvatLimitedTextEdit(int lengthLimit, QWidget *parent = nullptr);

    int lengthLimit() const { return m_lengthLimit; }
    bool composing() const { return !m_preedit.isEmpty(); }

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;
    // The composition shown, for a subclass that commits it itself.
    const QString &preedit() const { return m_preedit; }

private:
    void enforceLimit();

    int m_lengthLimit;
    QString m_preedit;
    // The text as last checked: what differs from it now was just entered,
    // and the cut takes from there.
    QString m_checked;
    bool m_limiting = false;
};

} // namespace orvat
