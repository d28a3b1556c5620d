#pragma once

#include "friend_list_model.h"
#include "messages_list_view.h"

#include <QListView>
#include <QPointer>
#include <unordered_map>

class QVariantAnimation;

namespace orvat {

// The friends tab's list: one model, painted rows (cards, letter headers,
// friends). Scrolling to a letter glides its header near the top (4 % down,
// 220 ms, ease-out cubic); the letter whose section is at the top is
// reported as the list moves. The wheel turned up past the top asks for a
// refresh.
class FriendListView : public MessagesListView
{
    Q_OBJECT
public:
    static constexpr int cardRowHeight = 60;
    static constexpr int dividerRowHeight = 9;
    static constexpr int headerRowHeight = 28;
    static constexpr int personRowHeight = 60;
    static constexpr int scrollToLetterMs = 220;
    static constexpr qreal scrollAlignment = 0.04;

    explicit FriendListView(QWidget *parent = nullptr);
    ~FriendListView() override;

    FriendListModel *listModel() const { return m_model; }
    // Space kept free at the right for the rail.
    void setRightInset(int inset);

    // Glides the letter's header into view.
    void scrollToLetter(const QString &letter);
    QVariantAnimation *scrollAnimation() const { return m_scroll; }
    // The letter of the section at the top now.
    QString activeLetter() const;

signals:
    void shortcutActivated(FriendListItem::Kind kind);
    void personActivated(const FriendSummary &person);
    void activeLetterChanged(const QString &letter);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Delegate;
    friend class Delegate;

    void activate(int row);
    void reportActiveLetter();

    FriendListModel *m_model;
    QVariantAnimation *m_scroll;
    QString m_reported;
    int m_rightInset = 0;
};

} // namespace orvat
