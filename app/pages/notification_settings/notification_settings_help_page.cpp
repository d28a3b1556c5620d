/*
 * Builds a fixed help page about notification sounds, quiet hours and device alerts. The
 * constructor does the whole job: it stacks three cards in a column of limited width, puts the
 * column in a scroll area and hands that to the detail scaffold, which fills the page.
 */
#include "notification_settings_help_page.h"

#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/notification_settings/notification_help_section.h"
#include "app/components/notification_settings/notification_settings_glyphs.h"
#include "app/constants/orvat_colors.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kPadding = 16;
constexpr int kGap = 12;

} // namespace

NotificationSettingsHelpPage::NotificationSettingsHelpPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notification-settings-help-page"));
    auto *content = new QWidget;
    // A maximum and not a fixed width, so the column can still shrink in a narrow window.
    content->setMaximumWidth(contentMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kGap);
    const QColor tone = OrvatColors::brand;
    column->addWidget(new NotificationHelpSection(
        notificationGlyph(NotificationGlyph::sound, tone), QStringLiteral("应用内提示音"),
        QStringLiteral(
            "前台收到新聊天消息、好友申请和群通知时播放提示音，当前聊天也会提醒。好友及群"
            "通知仍受各自开关控制，历史记录刷新不会补响。此设置仅保存在本设备。")));
    column->addWidget(new NotificationHelpSection(
        notificationGlyph(NotificationGlyph::moon, tone), QStringLiteral("免打扰与通知分类"),
        QStringLiteral(
            "通知分类和免打扰设置随账号同步。群消息提醒关闭后，消息接收和未读数保留；好友与"
            "群通知、手机推送遵循免打扰设置。站内通知与手机推送分别控制，请按需要设置。")));
    column->addWidget(new NotificationHelpSection(
        notificationGlyph(NotificationGlyph::device, tone), QStringLiteral("当前设备提醒"),
        QStringLiteral(
            "应用在后台时由系统通知控制声音，退出程序后无法保证提醒。通知权限请在系统设置的"
            "“通知”中管理。")));
    // The stretch takes the spare height, so the cards stay at the top instead of spreading out in
    // a tall window.
    column->addStretch(1);

    // Top-centred: the column keeps its width limit on wide windows.
    QScrollArea *scroll =
        centredColumnScroll(content, QStringLiteral("notification-settings-help-scroll"));

    m_scaffold = new MineDetailScaffold(QStringLiteral("提醒说明"), scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The scaffold was created without a parent; adding it to the page's layout makes the page its
    // parent and so its owner.
    layout->addWidget(m_scaffold);
}

QList<NotificationHelpSection *> NotificationSettingsHelpPage::sections() const
{
    // The search is recursive by default, which it has to be, since the cards sit several levels
    // below the page.
    return findChildren<NotificationHelpSection *>();
}

} // namespace orvat
