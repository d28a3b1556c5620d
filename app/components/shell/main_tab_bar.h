#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace orvat {

class HoverFocusRing;
class MessageTabIcon;

// One destination of the main tab bar: its icon above its label, brand
// green when selected. Clicked with the mouse, or Enter or Space while it has
// the keyboard focus.
class PrimaryTabButton : public QAbstractButton
{
    Q_OBJECT
public:
    PrimaryTabButton(int index, const QString &label, QWidget *parent = nullptr);

    int index() const { return m_index; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    MessageTabIcon *messageIcon() const { return m_messageIcon; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_index;
    bool m_selected = false;
    HoverFocusRing *m_ring;
    MessageTabIcon *m_messageIcon = nullptr;
};

// The bottom bar of the main shell: a hairline, then the five destinations
// "首页", "社区", "社群", "消息", "我的" on white, 58 high. The message
// destination carries the unread badge. It hides itself when there is no
// room for it.
class MainTabBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 58;

    explicit MainTabBar(QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    void setBadgeCount(int count);
    PrimaryTabButton *button(int index) const { return m_buttons.value(index); }

    // Whether a bar fits into `available` (more than 1 wide, at least 59 high).
    static bool fitsInto(const QSize &available);

    QSize sizeHint() const override;

signals:
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PrimaryTabButton *> m_buttons;
    int m_current = 0;
};

} // namespace orvat
