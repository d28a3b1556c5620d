#pragma once

#include "app/components/common/buttons/focus_ring_button.h"
#include "app/models/mine/mine_profile.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class MembershipAvatarDecoration;
class MembershipProfileBadge;
class MineAvatar;

// The QR icon button "我的二维码" of the mine headers.
class MineQrButton : public FocusRingButton
{
    Q_OBJECT
public:
    explicit MineQrButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Sorv_ID: <number>" with the label in bold; a tap copies the number.
class MineSorvIdLine : public FocusRingButton
{
    Q_OBJECT
public:
    explicit MineSorvIdLine(QWidget *parent = nullptr);

    void setSorvId(const QString &sorvId);
    QString sorvId() const { return m_sorvId; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_sorvId;
};

// What the mine headers ask their page to do.
class MineHeaderSignals : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void copySorvIdRequested(const QString &sorvId);
    void qrRequested();
};

// The member's header: the framed avatar, the nickname, the "Sorv_ID:" line
// and the QR button (only for a number that makes a code), then the badge and
// the bio or an invitation to write one.
class MineProfileHeader : public MineHeaderSignals
{
    Q_OBJECT
public:
    explicit MineProfileHeader(QWidget *parent = nullptr);

    void setProfile(const MineProfile &profile);

    MineAvatar *avatar() const { return m_avatar; }
    // The avatar framed by the user's appearance, and the badge under it.
    MembershipAvatarDecoration *avatarDecoration() const { return m_decoration; }
    MembershipProfileBadge *badge() const { return m_badge; }
    QLabel *nicknameLabel() const { return m_nickname; }
    MineSorvIdLine *sorvIdLine() const { return m_sorvId; }
    MineQrButton *qrButton() const { return m_qr; }
    QLabel *bioLabel() const { return m_bio; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideNickname();

    MineAvatar *m_avatar;
    MembershipAvatarDecoration *m_decoration;
    MembershipProfileBadge *m_badge;
    QLabel *m_nickname;
    MineSorvIdLine *m_sorvId;
    MineQrButton *m_qr;
    QLabel *m_bio;
    QString m_fullNickname;
};

// "Lv." and the creator level without its "lv" ("LV3" reads "Lv.3"; none
// reads "Lv.1").
QString mineCreatorLevelLabel(const std::optional<QString> &level);

// The creator's header: avatar, nickname, "UP主等级: Lv.n", the Sorv number
// and QR button as the member's, "进入创作者主页", a line about them and the
// works, fans and likes in the creator pages' count form.
class MineCreatorHeader : public MineHeaderSignals
{
    Q_OBJECT
public:
    explicit MineCreatorHeader(QWidget *parent = nullptr);

    void setProfile(const MineProfile &profile);

    MembershipAvatarDecoration *avatarDecoration() const { return m_decoration; }
    MembershipProfileBadge *badge() const { return m_badge; }
    QLabel *nicknameLabel() const { return m_nickname; }
    QLabel *levelLabel() const { return m_level; }
    MineSorvIdLine *sorvIdLine() const { return m_sorvId; }
    MineQrButton *qrButton() const { return m_qr; }
    QPushButton *homepageButton() const { return m_homepage; }
    QLabel *lineLabel() const { return m_line; }
    // The three counts as shown: works, fans, likes.
    QStringList statTexts() const;

signals:
    void homepageRequested();

private:
    MineAvatar *m_avatar;
    MembershipAvatarDecoration *m_decoration;
    MembershipProfileBadge *m_badge;
    QLabel *m_nickname;
    QLabel *m_level;
    MineSorvIdLine *m_sorvId;
    MineQrButton *m_qr;
    QPushButton *m_homepage;
    QLabel *m_line;
    QList<QLabel *> m_stats;
};

} // namespace orvat
