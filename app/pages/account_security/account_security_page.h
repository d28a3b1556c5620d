#pragma once

#include "app/viewmodels/account_security/account_security_rules.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class AccountBusyButton;
class AccountProviderRow;
class ContactDiscoverySetting;
class MineDetailScaffold;
class MineSettingRow;
class ProviderContainer;

// "账号与安全" ("/mine/security"): the masked phone, the outside sign-in
// providers, password and login devices; the privacy settings (address-book
// discovery, who sees my posts, the block list, the privacy agreement); then
// signing out and cancelling the account. Until the own profile is there it
// shows its loading or its failure with "重新加载".
class AccountSecurityPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit AccountSecurityPage(QWidget *parent = nullptr);
    ~AccountSecurityPage() override;

    MineDetailScaffold *scaffold() const { return m_scaffold; }
    // The loading mark, the failure or the content, whichever shows.
    QWidget *shownView() const;
    QWidget *loadingView() const { return m_loadingView; }
    QWidget *errorView() const { return m_errorView; }
    QPushButton *reloadButton() const { return m_reload; }
    QWidget *content() const { return m_contentView; }

    MineSettingRow *phoneRow() const { return m_phoneRow; }
    QList<AccountProviderRow *> providerRows() const { return m_providerRows; }
    MineSettingRow *passwordRow() const { return m_passwordRow; }
    MineSettingRow *devicesRow() const { return m_devicesRow; }
    ContactDiscoverySetting *discoverySetting() const { return m_discovery; }
    MineSettingRow *visibilityRow() const { return m_visibilityRow; }
    MineSettingRow *blockedRow() const { return m_blockedRow; }
    MineSettingRow *privacyRow() const { return m_privacyRow; }
    AccountBusyButton *signOutButton() const { return m_signOut; }
    QPushButton *cancelAccountButton() const { return m_cancelAccount; }
    std::optional<QString> bindingProvider() const { return m_bindingProvider; }

    void tapProvider(const ProviderRowState &row);

protected:
    void rebuild() override;

private:
    struct Flows;

    QWidget *buildContent();
    void updateProviders(const QStringList &bound);
    void onLifecycle(int state);
    void guardedPush(std::function<QCoro::Task<>(QWidget *)> open);
    void changePassword();
    void selectPostVisibility();
    void signOut();
    void cancelAccount();

    MineDetailScaffold *m_scaffold;
    QStackedWidget *m_stack;
    QWidget *m_loadingView;
    QWidget *m_errorView;
    QPushButton *m_reload;
    QWidget *m_contentView;
    MineSettingRow *m_phoneRow = nullptr;
    QLabel *m_phoneText = nullptr;
    QWidget *m_providerBox = nullptr;
    QList<AccountProviderRow *> m_providerRows;
    MineSettingRow *m_passwordRow = nullptr;
    MineSettingRow *m_devicesRow = nullptr;
    ContactDiscoverySetting *m_discovery = nullptr;
    MineSettingRow *m_visibilityRow = nullptr;
    MineSettingRow *m_blockedRow = nullptr;
    MineSettingRow *m_privacyRow = nullptr;
    AccountBusyButton *m_signOut = nullptr;
    QPushButton *m_cancelAccount = nullptr;
    std::optional<QString> m_bindingProvider;
    QStringList m_boundProviders;
    bool m_lifecycleJoined = false;
};

} // namespace orvat
