#pragma once

#include "app/components/common/text/orvat_label.h"
#include "app/viewmodels/appearance/appearance_editor.h"

#include <QPushButton>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace orvat {

class MembershipAvatarDecoration;
class MembershipFramedAvatar;
class MineSettingRow;
class MineSettingSwitchRow;
class OrvatImageSpinner;

// The editor pages' buttons: filled (the page's main action), outlined (red
// when `destructive`) and plain text.
QPushButton *membershipFilledButton(const QString &text, QWidget *parent = nullptr);
QPushButton *membershipOutlinedButton(const QString &text, bool destructive = false,
                                      QWidget *parent = nullptr);
QPushButton *membershipTextButton(const QString &text, QWidget *parent = nullptr);

// A rounded, bordered white container; its children go into `column()`.
class MembershipCard : public QWidget
{
    Q_OBJECT
public:
    explicit MembershipCard(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// A settings row on a rounded card: title, subtitle, leading, trailing and
// a tap; no tap means disabled.
class MembershipNavigationRow : public MembershipCard
{
    Q_OBJECT
public:
    MembershipNavigationRow(const QString &title, const QString &subtitle,
                            QWidget *leading = nullptr, QWidget *trailing = nullptr,
                            QWidget *parent = nullptr);
    MineSettingRow *row() const { return m_row; }
    void setSubtitle(const QString &subtitle);
    // Null disables the row.
    void setOnTap(std::function<void()> onTap);

private:
    MineSettingRow *m_row;
};

// What an editor says about its state: reading, or its message with the
// buttons that fit it ("原样重试本次保存", "核对保存结果", "查看当前状态",
// "重新加载").
class AppearanceFeedback : public QWidget
{
    Q_OBJECT
public:
    explicit AppearanceFeedback(QWidget *parent = nullptr);

    // `reload` defaults to the editor's load().
    void show(const AppearanceEditorState &state, std::function<void()> retry,
              std::function<void()> reconcile, std::function<void()> reload);

    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *actionButton() const { return m_action; }

private:
    MembershipCard *m_loading;
    MembershipCard *m_card;
    QLabel *m_message;
    QPushButton *m_retry;
    QPushButton *m_action;
    std::function<void()> m_onRetry;
    std::function<void()> m_onAction;
};

// The draft frame round the user's avatar, large (80, "大头像预览") and
// small ("小头像预览"), with the badge under the large one when shown.
class AppearanceAvatarPreview : public QWidget
{
    Q_OBJECT
public:
    explicit AppearanceAvatarPreview(QWidget *parent = nullptr);

    void show(const std::optional<QString> &frameId, bool badgeVisible, const QString &avatarUrl,
              const QString &name);
    MembershipFramedAvatar *large() const { return m_large; }
    MembershipFramedAvatar *small() const { return m_small; }
    QLabel *badge() const { return m_badge; }

private:
    MembershipFramedAvatar *m_large;
    MembershipFramedAvatar *m_small;
    QLabel *m_badge;
    QList<QWidget *> m_avatars;
};

// "装扮预览" / "预览 · 未保存" with the preview and the "显示会员标识" switch.
class AvatarAppearancePreviewCard : public MembershipCard
{
    Q_OBJECT
public:
    explicit AvatarAppearancePreviewCard(QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    AppearanceAvatarPreview *preview() const { return m_preview; }
    MineSettingSwitchRow *badgeSwitch() const { return m_switch; }

private:
    QLabel *m_title;
    AppearanceAvatarPreview *m_preview;
    MineSettingSwitchRow *m_switch;
};

OrvatLabel *membershipLabel(const QString &text, int pixelSize, int weight, QColor colour,
                        QWidget *parent = nullptr);

} // namespace orvat
