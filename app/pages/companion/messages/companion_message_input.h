#pragma once

#include "app/components/common/text/orvat_limited_text_edit.h"

namespace orvat {

// The message line: plain text of one to four lines (then it scrolls), at
// most `maxLength` UTF-16 units. Enter sends and Shift+Enter breaks the line,
// as in the chat composer; Enter while an input method composes only commits
// the composition.
class CompanionMessageInput : public OrvatLimitedTextEdit
{
    Q_OBJECT
public:
    static constexpr int maxLength = 2000;
    static constexpr int maxLines = 4;

    explicit CompanionMessageInput(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Enter was pressed (without Shift, nothing composing).
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void commitPreedit();
    void updateHeight();
};

} // namespace orvat
