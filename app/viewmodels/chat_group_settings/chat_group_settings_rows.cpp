/*
 * Builds the page's rows from the loaded state in a single pass, card by card, so the order of the
 * appends is the order on the page. The viewer's role mostly decides which rows exist, while the
 * busy flag and an open management change decide whether some of them can be used. The result is a
 * plain snapshot: nothing here is cached or written, so the list has to be built again after the
 * state changes.
 */
#include "chat_group_settings_rows.h"

#include "chat_group_settings_state.h"

namespace orvat {

namespace {

using Id = ChatGroupSettingsRowId;
using Kind = ChatGroupSettingsRowKind;

// Leaves `on`, `destructive`, `icon` and `avatars` at their defaults; the few rows that need them
// set them on the returned copy.
ChatGroupSettingsRow row(Id id, int card, const QString &title, Kind kind, bool usable,
                         QString value = {})
{
    ChatGroupSettingsRow r;
    r.id = id;
    r.card = card;
    r.title = title;
    r.kind = kind;
    r.usable = usable;
    r.value = std::move(value);
    return r;
}

// Every switch belongs to card 3, so the card is fixed here.
ChatGroupSettingsRow toggle(Id id, const QString &title, bool on, bool usable)
{
    ChatGroupSettingsRow r = row(id, 3, title, Kind::toggle, usable);
    r.on = on;
    return r;
}

} // namespace

QList<ChatGroupSettingsRow>
chatGroupSettingsRows(const ChatGroupSettingsState &state,
                      const std::function<QString(const ChatGroupMember &)> &shownName)
{
    QList<ChatGroupSettingsRow> rows;
    const std::optional<ChatGroupDetail> &detail = state.detail();
    // Without a detail there is nothing to show, and everything below dereferences it unchecked.
    if (!detail)
        return rows;
    const bool owner = state.isOwnerView();
    const bool manager = state.isManager();
    const bool idle = !state.busy();
    const bool pending = state.managementChangePending();
    const std::optional<ChatGroupConversationPreference> &preference = state.preference();

    // The count is part of the title, so the value stays empty.
    rows.append(row(Id::memberPreview, 1, QStringLiteral("群成员 (%1)").arg(detail->memberCount),
                    Kind::value, detail->isActive() && detail->isJoined()));

    rows.append(row(Id::name, 2, QStringLiteral("群名称"), Kind::value, owner, detail->name));
    // A handle or group number that is blank after trimming gets no row at all, not an empty one.
    const QString handle = detail->groupHandle.value_or(QString()).trimmed();
    if (!handle.isEmpty())
        rows.append(row(Id::groupHandle, 2, QStringLiteral("群专属号"), Kind::value, true, handle));
    const QString code = detail->groupCode.trimmed();
    if (!code.isEmpty())
        rows.append(row(Id::groupCode, 2, QStringLiteral("群号"), Kind::value, true, code));
    rows.append(row(Id::avatar, 2, QStringLiteral("群头像"), Kind::value, owner && idle));
    // The trimmed copy only decides whether there is a notice; the row gets the text untrimmed.
    const QString notice = detail->pinnedNotice.trimmed();
    rows.append(row(Id::notice, 2, QStringLiteral("群公告"), Kind::value, manager,
                    notice.isEmpty() ? QStringLiteral("暂未发布群公告") : detail->pinnedNotice));
    // The member list may hold no owner; the role's title then stands in for the name.
    const std::optional<ChatGroupMember> groupOwner = state.owner();
    rows.append(row(Id::owner, 2, QStringLiteral("群主"), Kind::value, false,
                    groupOwner ? shownName(*groupOwner) : QStringLiteral("群主")));

    ChatGroupSettingsRow admins = row(Id::administrators, 2, QStringLiteral("群管理员"),
                                      Kind::value, owner && idle && !pending);
    // The state keeps its members in display order, so with five administrators the first three of
    // that order appear and the others are skipped.
    for (const ChatGroupMember &m : state.members()) {
        if (m.role == QLatin1String("admin") && admins.avatars.size() < 3)
            admins.avatars.append(m);
    }
    if (admins.avatars.isEmpty())
        admins.value = QStringLiteral("暂无");
    rows.append(admins);

    if (owner)
        rows.append(
            row(Id::transferOwner, 2, QStringLiteral("转让群主"), Kind::value, idle && !pending));
    if (pending) {
        // `pending` already implies an object whose status is a string, so this lookup finds one
        // of the two open statuses.
        const bool attention =
            state.pendingChange()->value("status", std::string()) == "needs_attention";
        rows.append(row(Id::managementChange, 2, QStringLiteral("群管理变更"), Kind::value, true,
                        attention ? QStringLiteral("同步未完成，点击重试")
                                  : QStringLiteral("同步中，点击刷新")));
    }
    if (manager)
        rows.append(row(Id::management, 2, QStringLiteral("群管理"), Kind::value, true));
    // A manager gets the icon and an empty value; everyone else gets an unusable row whose value
    // gives the reason.
    ChatGroupSettingsRow qr = row(Id::qrCode, 2, QStringLiteral("群二维码"), Kind::value, manager,
                                  manager ? QString() : QStringLiteral("仅群主或群管可生成"));
    qr.icon = manager;
    rows.append(qr);
    rows.append(
        row(Id::remark, 2, QStringLiteral("群备注"), Kind::value, true,
            preference ? preference->conversationRemark.value_or(QString()).trimmed() : QString()));

    // Being the owner is not enough for these two switches: the detail must also grant member
    // management.
    if (owner && manager) {
        rows.append(toggle(Id::discovery, QStringLiteral("允许通过群号找到本群"),
                           detail->searchByCodeEnabled, idle));
        rows.append(toggle(Id::approval, QStringLiteral("群审核"),
                           detail->joinPolicy == QLatin1String("approval"), idle));
    }
    if (manager) {
        rows.append(toggle(Id::readReceipts, QStringLiteral("群消息已读回执"),
                           detail->readReceiptsEnabled, idle && !pending));
    } else {
        // The same id comes as a plain value row for other viewers, so a view has to go by `kind`,
        // not by the id alone.
        rows.append(
            row(Id::readReceipts, 3, QStringLiteral("群消息已读回执"), Kind::value, false,
                detail->readReceiptsEnabled ? QStringLiteral("已开启") : QStringLiteral("已关闭")));
    }
    // A missing preference reads as off, here and for the pin.
    rows.append(toggle(Id::mute, QStringLiteral("消息免打扰"),
                       preference && preference->muteNotifications, idle));
    rows.append(
        toggle(Id::pin, QStringLiteral("置顶聊天"), preference && preference->pinned, idle));
    if (state.pinSyncPending())
        rows.append(row(Id::pinSyncRetry, 3, QStringLiteral("置顶设置待同步，点此重试"),
                        Kind::textButton, true));
    if (state.notificationSyncPending())
        rows.append(row(Id::notificationSyncRetry, 3, QStringLiteral("提醒设置待同步，点此重试"),
                        Kind::textButton, true));

    rows.append(row(Id::searchMessages, 4, QStringLiteral("查找聊天记录"), Kind::action, true));
    rows.append(row(Id::clearHistory, 4, QStringLiteral("清空聊天记录"), Kind::action, true));
    rows.append(row(Id::report, 4, QStringLiteral("投诉举报"), Kind::action, true));
    // Exactly one destructive row closes the list: the owner can dissolve the group, all others
    // can leave it.
    ChatGroupSettingsRow last =
        owner ? row(Id::dissolve, 4, QStringLiteral("解散群聊"), Kind::action, true)
              : row(Id::leave, 4, QStringLiteral("退出群聊"), Kind::action, true);
    last.destructive = true;
    rows.append(last);
    return rows;
}

} // namespace orvat
