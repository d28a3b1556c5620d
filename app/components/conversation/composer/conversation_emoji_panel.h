#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QScrollArea;

namespace orvat {

struct ConversationEmoji
{
    QString emoji;
    QString name;
};

// The composer's 48 emoji, in the order the panel shows them.
const QList<ConversationEmoji> &conversationEmojis();

// The emoji grid under the composer: "返回键盘" and "删除表情或文字" above a
// scrolling grid of square cells (at least 48 px, rows as wide as fit 64 px
// columns). Each cell is named by its emoji's name.
class ConversationEmojiPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ConversationEmojiPanel(QWidget *parent = nullptr);

    void setInputEnabled(bool enabled);
    bool inputEnabled() const { return m_enabled; }
    // The grid's height: 0.28 of `windowHeight`, at most 216.
    void setWindowHeight(int windowHeight);

    QList<QAbstractButton *> emojiButtons() const { return m_cells; }
    QAbstractButton *keyboardButton() const { return m_keyboard; }
    QAbstractButton *deleteButton() const { return m_delete; }

signals:
    void emojiSelected(const QString &emoji);
    void deleteRequested();
    void keyboardRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCells();

    QAbstractButton *m_keyboard = nullptr;
    QAbstractButton *m_delete = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QList<QAbstractButton *> m_cells;
    bool m_enabled = true;
};

} // namespace orvat
