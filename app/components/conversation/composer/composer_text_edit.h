#pragma once

#include "app/models/im/im_mention_entity.h"

#include <QPointer>
#include <QTextEdit>
#include <functional>

namespace orvat {

class ConversationMentionController;

// The composer's plain-text field, kept in step with a mention controller in
// both directions. It grows from one to four lines and then scrolls. Mentions
// are drawn through the highlighter, never stored in the document, so the undo
// stack holds only what the user typed.
//
// Enter and Escape are asked of `keyHandler` first (true: consumed). Enter
// while an input method is composing commits the composition and does
// nothing else; Shift+Enter always breaks the line.
class ComposerTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit ComposerTextEdit(QWidget *parent = nullptr);

    void setController(ConversationMentionController *controller);
    ConversationMentionController *controller() const { return m_controller; }
    void setKeyHandler(std::function<bool(QKeyEvent *)> handler)
    {
        m_keyHandler = std::move(handler);
    }

    // The text an input method is still composing (empty when none).
    const QString &preedit() const { return m_preedit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void focusGained();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pushToController();
    void pullFromController();
    void updateHeight();
    void commitPreedit();

    QPointer<ConversationMentionController> m_controller;
    QMetaObject::Connection m_controllerChanged;
    std::function<bool(QKeyEvent *)> m_keyHandler;
    class Highlighter;
    Highlighter *m_highlighter = nullptr;
    QString m_preedit;
    bool m_syncing = false;
};

} // namespace orvat
