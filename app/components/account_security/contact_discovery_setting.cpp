/*
 * A settings row that shows whether the user can be found through phone contacts, and changes it
 * after a question. Rebuilding mirrors the view model's state into the row. A tap does nothing
 * while loading, reloads after an error, and otherwise asks and saves. Both actions are static
 * coroutines that work on the provider container, and the asking one checks after each wait that
 * the widget and the session are still the same.
 */
#include "contact_discovery_setting.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/session/session_store.h"
#include "app/viewmodels/account_security/account_security_rules.h"
#include "app/viewmodels/account_security/contact_discovery_view_model.h"
#include "framework/async/spawn.h"

#include <QVBoxLayout>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("account.contact_discovery");

// Holds the context weakly, as the widget may be gone by the time the dialog is to open; the
// result is then empty, like a cancel.
QCoro::Task<std::any> showQuestion(QPointer<QWidget> context, ContactDiscoveryQuestion question)
{
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(question.title, question.message);
    dialog->setObjectName(QStringLiteral("contact-discovery-dialog"));
    // Each button carries the value it would save. A cancel without one yields an empty any, which
    // askAndSave takes as no change.
    dialog->addAction(question.cancelLabel,
                      question.cancelSaves ? std::any(*question.cancelSaves) : std::any());
    dialog->addAction(question.confirmLabel, std::any(question.confirmSaves));
    auto showing = showOrvatDialog(context, dialog);
    std::any chosen = co_await std::move(showing);
    co_return chosen;
}

} // namespace

ContactDiscoverySetting::ContactDiscoverySetting(QWidget *parent)
    : ConsumerWidget(parent)
{
    setObjectName(QStringLiteral("contact-discovery-setting"));
    MineSettingRowOptions options;
    options.onTap = [this] { tapped(); };
    m_row = new MineSettingRow(QStringLiteral("允许通过手机通讯录找到我"), options, this);
    m_row->setObjectName(QStringLiteral("contact-discovery-row"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
}

void ContactDiscoverySetting::rebuild()
{
    // Watched here so that the row follows the view model; the tap handler below uses a plain
    // read, as it needs the state just once.
    const AsyncValue<ContactDiscoverySettings> state = watch(contactDiscoveryViewModelProvider);
    m_row->setValue(contactDiscoveryRowText(state));
    m_row->setRowEnabled(!state.isLoading());
}

void ContactDiscoverySetting::tapped()
{
    const AsyncValue<ContactDiscoverySettings> state = read(contactDiscoveryViewModelProvider);
    if (state.isLoading())
        return;
    if (state.hasError()) {
        spawn(reload(&container()), kTag);
        return;
    }
    // The widget is passed as a QPointer because it can be destroyed while the dialog is open or
    // the save runs. The container is a raw pointer and has to outlive the coroutine.
    spawn(askAndSave(QPointer<ContactDiscoverySetting>(this), &container()), kTag);
}

QCoro::Task<> ContactDiscoverySetting::reload(ProviderContainer *container)
{
    auto loading =
        container->read(contactDiscoveryViewModelProvider.notifier()).refreshForCurrentSession();
    try {
        co_await std::move(loading);
    } catch (...) {
        // The row shows the failure with "重试".
    }
}

QCoro::Task<> ContactDiscoverySetting::askAndSave(QPointer<ContactDiscoverySetting> self,
                                                  ProviderContainer *container)
{
    const AsyncValue<ContactDiscoverySettings> state =
        container->read(contactDiscoveryViewModelProvider);
    // Points into the local state above, so that copy must stay in scope for as long as this is
    // used.
    const ContactDiscoverySettings *settings = state.valueOrNull();
    if (!settings)
        co_return;
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    // True while the session is the one the question was asked in and is not being ended. Without
    // it, an answer given under one account could be saved under the next.
    const auto unchanged = [container, identity] {
        return container->read(sessionIdentityProvider) == identity &&
               !container->read(sessionTerminationBarrierProvider);
    };
    QPointer<QWidget> context(self.data());
    // The bind stores its own copies of the context and the question, so the action does not
    // depend on the settings.
    GuardedNavigation::Action action =
        std::bind(showQuestion, context, contactDiscoveryQuestion(*settings));
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, std::move(action));
    // Nothing is saved if the widget is gone, the modal gave no result, the dialog returned no
    // value or the session changed. The has_value check must precede the any_cast, which throws on
    // an empty any.
    if (!self || !answer || !answer->has_value() || !unchanged())
        co_return;
    const bool discoverable = std::any_cast<bool>(*answer);
    bool saved = true;
    try {
        auto saving =
            container->read(contactDiscoveryViewModelProvider.notifier()).save(discoverable);
        co_await std::move(saving);
    } catch (...) {
        saved = false;
    }
    // Only the message is held back here: a save that went through stays saved.
    if (!self || !unchanged())
        co_return;
    OrvatToast::show(self, saved ? QStringLiteral("设置已保存")
                                 : QStringLiteral("设置保存失败，请稍后重试"));
}

} // namespace orvat
