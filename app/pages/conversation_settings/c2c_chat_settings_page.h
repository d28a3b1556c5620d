#pragma once

#include "app/viewmodels/friend/c2c_chat_settings_state.h"

#include <QWidget>
#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class OrvatListStatus;

class MineDetailScaffold;
class MineSettingRow;
class MineSettingSwitchRow;
class ProviderContainer;

// "聊天详情" of a private chat with a friend: the friend's card, the remark,
// searching the chat, mute and pin, clearing the history, blocking and
// deleting the friend. Closes with true once the friend was blocked or
// deleted, so the chat under it closes too.
class C2cChatSettingsPage : public QWidget
{
    Q_OBJECT
public:
    C2cChatSettingsPage(ProviderContainer &container, C2cChatSettingsArgs args,
                        QWidget *parent = nullptr);
    ~C2cChatSettingsPage() override;

    C2cChatSettingsState *state() const { return m_state.get(); }
    MineDetailScaffold *scaffold() const { return m_scaffold; }

private:
    void refresh();
    void openProfile();
    void editRemark();
    void openSearch();
    void clearHistory();
    void block();
    void removeFriend();
    void close(bool relationshipEnded);
    void notOpenYet();

    static QCoro::Task<> runEditRemark(QPointer<C2cChatSettingsPage> self, QString initial);
    static QCoro::Task<> runClearHistory(QPointer<C2cChatSettingsPage> self);
    static QCoro::Task<> runRelationship(QPointer<C2cChatSettingsPage> self, bool block);
    static QCoro::Task<> runOpenProfile(QPointer<C2cChatSettingsPage> self, QString path);

    ProviderContainer &m_container;
    std::unique_ptr<C2cChatSettingsState> m_state;
    bool m_openingProfile = false;
    MineDetailScaffold *m_scaffold = nullptr;
    QStackedWidget *m_stack = nullptr;
    OrvatListStatus *m_status = nullptr;
    QWidget *m_content = nullptr;
    QAbstractButton *m_card = nullptr;
    QLabel *m_name = nullptr;
    MineSettingRow *m_remark = nullptr;
    MineSettingSwitchRow *m_mute = nullptr;
    MineSettingSwitchRow *m_pin = nullptr;
    QWidget *m_pending = nullptr;
    QPushButton *m_pinRetry = nullptr;
    QPushButton *m_muteRetry = nullptr;
    MineSettingRow *m_clear = nullptr;
    MineSettingRow *m_block = nullptr;
    QPushButton *m_remove = nullptr;
};

} // namespace orvat
