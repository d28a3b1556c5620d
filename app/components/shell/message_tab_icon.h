#pragma once

#include <QWidget>

namespace orvat {

// The icon of the message tab: the chat bubble (filled in the brand colour
// when selected) with the unread badge, white on red, at its top right:
// the count, "99+" above 99, hidden at 0.
class MessageTabIcon : public QWidget
{
    Q_OBJECT
public:
    explicit MessageTabIcon(QWidget *parent = nullptr);

    void setCount(int count);
    void setSelected(bool selected);
    int count() const { return m_count; }
    QString badgeText() const;
    bool isBadgeVisible() const { return !badgeText().isEmpty(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
    bool m_selected = false;
};

} // namespace orvat
