#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvat {

class OrvatIconButton;
class OrvatImageSpinner;
class ProviderContainer;

// The "用户操作" button of a profile's header. Pressed, it opens an anchored
// menu: "分享主页" (when `shareHomepage` is given), "删除好友" (when the two
// are friends) and "加入黑名单", which run the confirmation flows. While one
// runs the button shows a small spinner and takes no press; `afterChange`
// runs with the action when a block or removal went through and the menu
// still exists.
class UserRelationshipMenu : public QWidget
{
    Q_OBJECT
public:
    enum class Action { shareHomepage, removeFriend, block };

    UserRelationshipMenu(ProviderContainer &container, qint64 userId, QString nickname,
                         bool isFriend, QColor iconColor, std::optional<QColor> background,
                         std::function<void(Action)> afterChange,
                         std::function<void()> shareHomepage,
                         QWidget *parent = nullptr);
    ~UserRelationshipMenu() override;

    // The entries the menu offers, in order.
    QList<Action> actions() const;
    // Runs an entry as choosing it in the menu does; ignored while busy.
    void choose(Action action);
    bool isBusy() const { return m_busy; }
    OrvatIconButton *button() const { return m_button; }

    QSize sizeHint() const override;

signals:
    void busyChanged(bool busy);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openMenu();
    void setBusy(bool busy);

    ProviderContainer &m_container;
    const qint64 m_userId;
    const QString m_nickname;
    const bool m_isFriend;
    const QColor m_iconColor;
    const std::optional<QColor> m_background;
    std::function<void(Action)> m_afterChange;
    std::function<void()> m_shareHomepage;
    OrvatIconButton *m_button;
    OrvatImageSpinner *m_spinner;
    bool m_busy = false;
};

} // namespace orvat
