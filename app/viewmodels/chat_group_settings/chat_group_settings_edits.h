#pragma once

#include "app/services/media/image_picker.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ChatGroupSettingsState;

// The most the group's name and notice may hold, in user-perceived characters.
inline constexpr int kChatGroupNameMaxLength = 30;
inline constexpr int kChatGroupNoticeMaxLength = 500;

// What a name or notice sheet may confirm: the trimmed text when it holds 1
// to `maxLength` characters, else nothing (the confirm button stays off).
std::optional<QString> acceptedChatGroupSheetText(const QString &text, int maxLength);
// The name sheet's counter: the length as typed, "/" and the maximum.
QString chatGroupNameCounterText(const QString &text);

// The widgets the edits open, filled by the page (makeChatGroupSettingsEditsUi)
// and by tests with scripted answers. Each resolves with the trimmed text the
// user confirmed, or nothing when the sheet was dismissed. A port left empty
// answers nothing.
struct ChatGroupSettingsEditsUi
{
    // "修改群昵称", prefilled with the current name.
    std::function<QCoro::Task<std::optional<QString>>(QString currentName)> editName;
    // "编辑群公告", prefilled with the current notice.
    std::function<QCoro::Task<std::optional<QString>>(QString currentNotice)> editNotice;
    // The shared remark sheet for a group; an empty result clears the remark.
    std::function<QCoro::Task<std::optional<QString>>(QString currentRemark)> editRemark;
};

// The edits of a group's settings page: the group's name, notice and avatar,
// the viewer's own remark, mute and pin (with their IM-side follow-ups and
// retries), and the three group switches (found by group number, join
// approval, read receipts), whose doubtful outcomes end in a re-read of the
// group rather than in a guess. Every write goes through the state's guard or
// its busy flag; nothing is written or shown once the state is gone or no
// longer current.
class ChatGroupSettingsEdits : public QObject
{
    Q_OBJECT
public:
    ChatGroupSettingsEdits(ChatGroupSettingsState *state, ChatGroupSettingsEditsUi ui,
                           QObject *parent = nullptr);
    ~ChatGroupSettingsEdits() override;

    void setUi(ChatGroupSettingsEditsUi ui) { m_ui = std::move(ui); }

    // How the avatar is picked: at most 1280 pixels wide (any height), JPEG
    // quality 88.
    static ImagePickRequest avatarPickRequest();
    // An avatar pick or upload runs (the state's avatar flow); the avatar
    // row waits for it.
    bool changingAvatar() const;

    // The IM-side markers that show the two retry buttons of the page, as
    // the state reads them.
    bool pinSyncPending() const;
    bool notificationSyncPending() const;

    // Owner: the name sheet, then the change when it differs.
    QCoro::Task<> editGroupName();
    // Owner or administrator: the notice sheet, then "群公告已发布".
    QCoro::Task<> editGroupNotice();
    // Owner: one picked JPG, PNG or WebP uploaded and set as the avatar.
    QCoro::Task<> changeGroupAvatar();
    // Every viewer: the remark sheet; any answer, an empty one too, is saved.
    QCoro::Task<> editRemark();
    QCoro::Task<> setMuted(bool muted);
    QCoro::Task<> setPinned(bool pinned);
    // "置顶设置待同步，点此重试": the shown pin goes to the IM side again.
    QCoro::Task<> retryPinSync();
    // "提醒设置待同步，点此重试".
    QCoro::Task<> retryGroupNotificationSync();
    // Owner: found by the full group number; switching on asks first.
    QCoro::Task<> setGroupDiscovery(bool enabled);
    // Owner: "approval" on, "open" off.
    QCoro::Task<> setGroupApproval(bool enabled);
    // Owner or administrator while no management change is open; asks first.
    QCoro::Task<> setGroupReadReceipts(bool enabled);

signals:
    // The avatar flow began or ended.
    void changed();

private:
    using Self = QPointer<ChatGroupSettingsEdits>;
    using State = QPointer<ChatGroupSettingsState>;

    enum class GroupText { name, notice };

    static QCoro::Task<> runEditGroupText(Self self, State state, GroupText field);
    static QCoro::Task<> runChangeGroupAvatar(Self self, State state);
    static QCoro::Task<> runEditRemark(Self self, State state);
    static QCoro::Task<> runRetryPinSync(State state);
    static QCoro::Task<> runRetryGroupNotificationSync(State state);
    static QCoro::Task<> runSetGroupDiscovery(State state, bool enabled);
    static QCoro::Task<> runSetGroupApproval(State state, bool enabled);
    static QCoro::Task<> runSetGroupReadReceipts(State state, bool enabled);

    QPointer<ChatGroupSettingsState> m_state;
    ChatGroupSettingsEditsUi m_ui;
    bool m_editingText = false;
};

} // namespace orvat
