#pragma once

#include <QPlainTextEdit>

namespace orvat {

// The post's text: plain text, at most `maxLength` UTF-16 units. What does
// not fit is cut from the text just entered, never from what was there, and
// never while the input method is still composing (the cut waits for the
// commit and never splits a surrogate pair).
class PublishPostTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int maxLength = 5000;
    static constexpr int minLines = 4;

    explicit PublishPostTextEdit(QWidget *parent = nullptr);

    bool composing() const { return !m_preedit.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void contentsChanged(int position, int removed, int added);
    void enforceLimit(int position, int added);

    QString m_preedit;
    // Where the text entered since the last check lies, to cut from there.
    int m_pendingFrom = -1;
    int m_pendingTo = -1;
    bool m_limiting = false;
};

} // namespace orvat
