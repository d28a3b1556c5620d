/*
 * Lists the on-site contact invitations a user has received and lets them accept or refuse the
 * pending ones. rebuild() watches both the list and the command state, handing the list to an
 * async view and the busy state to the decision buttons. A tap runs decide(), which starts a
 * coroutine that sends one command and then invalidates the list, so the new state comes from a
 * fresh read. The buttons are kept as guarded pointers in m_decisionButtons because the view owns
 * the widgets and may drop them.
 */
#include "companion_delegates_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/api/companion_delegate/companion_delegates_provider.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/companion/companion_display.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int maxColumnWidth = 720;

// Taking the location by value keeps the string in the coroutine frame while the navigation is
// awaited.
QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

// m_grants is created in the initialiser list because the layout and the retry handler below both
// use it. The list itself is not requested here; that happens in rebuild().
CompanionDelegatesPage::CompanionDelegatesPage(QWidget *parent)
    : ConsumerWidget(parent)
    , m_grants(new CompanionAsync)
{
    setObjectName(QStringLiteral("companion-delegates-page"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companion-delegates-column"));
    column->setMaximumWidth(maxColumnWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(16, 16, 16, 24);
    stack->setSpacing(12);
    auto *intro = new CompanionPanel;
    intro->addFullWidthChild(orvatTextLabel(
        QStringLiteral("接受后可按预约授权确认到场及履约；不能替购买人付款、取消整单或读取资金账户"
                       "。未成年不能接受现场联系人授权。"),
        OrvatTextStyles::bodyMedium));
    stack->addWidget(intro);
    // The stretch factor gives the list the height that the introduction above it leaves over.
    stack->addWidget(m_grants, 1);
    m_grants->setRetry([this] { container().invalidate(companionDelegatesProvider); });

    m_scaffold = new CompanionScaffold(
        QStringLiteral("现场联系人授权"),
        centredColumnScroll(column, QStringLiteral("companion-delegates-scroll")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

// Finds the panel by the object name buildGrants() gives it, so the two prefixes must stay the
// same. The result is null when no content is shown or no grant has this id.
QWidget *CompanionDelegatesPage::grantPanel(const QString &grantId) const
{
    QWidget *shown = m_grants->content();
    return shown
               ? shown->findChild<QWidget *>(QStringLiteral("companion-delegate-grant-") + grantId)
               : nullptr;
}

// Both providers are watched on each pass, so a change in either one brings the page back here.
void CompanionDelegatesPage::rebuild()
{
    const bool busy = watch(companionCommandsProvider).isLoading();
    const AsyncValue<CompanionPage<CompanionDelegateGrant>> grants =
        watch(companionDelegatesProvider);
    m_grants->setValue(grants, [this](const CompanionPage<CompanionDelegateGrant> &page) {
        return buildGrants(page.items);
    });
    // Comes after setValue() so that it sees the current list of buttons, whether this pass built
    // them or an earlier one did. A destroyed button is null and is skipped.
    for (const QPointer<QPushButton> &button : std::as_const(m_decisionButtons)) {
        if (button)
            button->setEnabled(!busy);
    }
}

// Makes one panel for each grant and collects the decision buttons anew. An empty list gets a
// notice panel, and the loop then adds nothing.
QWidget *CompanionDelegatesPage::buildGrants(const QList<CompanionDelegateGrant> &grants)
{
    // Without this, entries from the previous list would pile up beside the new ones.
    m_decisionButtons.clear();
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (grants.isEmpty()) {
        auto *empty = new CompanionPanel(
            {orvatTextLabel(QStringLiteral("暂无授权邀请"), OrvatTextStyles::bodyMedium)});
        empty->setObjectName(QStringLiteral("companion-delegates-empty"));
        column->addWidget(empty);
    }
    // read() is enough, since rebuild() already watches this provider. The value gives new buttons
    // the right state from the start.
    const bool busy = read(companionCommandsProvider).isLoading();
    for (const CompanionDelegateGrant &grant : grants) {
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("companion-delegate-grant-") + grant.id);
        panel->addFullWidthChild(orvatTextLabel(
            grant.buyerName + QStringLiteral("邀请你作为现场联系人"), OrvatTextStyles::bodyLarge));
        panel->addChild(orvatTextLabel(QStringLiteral("有效至 ") + companionTime(grant.expiresAt),
                                       OrvatTextStyles::bodySmall));
        // A grant takes one of three forms: pending shows two buttons, accepted may show a link to
        // its booking, and everything else shows a line saying it is no longer valid.
        if (grant.isPending()) {
            auto *buttons = new QWidget;
            auto *row = new QHBoxLayout(buttons);
            row->setContentsMargins(0, 4, 0, 0);
            row->setSpacing(8);
            // The label is for the reader, while the decision is the value passed on to the
            // command and also ends the button's object name.
            const struct
            {
                QString label;
                QString decision;
            } choices[] = {{QStringLiteral("确认成年并接受授权"), QStringLiteral("accept")},
                           {QStringLiteral("拒绝授权"), QStringLiteral("reject")}};
            for (const auto &choice : choices) {
                auto *button = new QPushButton(choice.label);
                // Two pending grants give buttons with equal names, so a lookup has to start from
                // the grant's own panel, as returned by grantPanel().
                button->setObjectName(QStringLiteral("companion-delegate-") + choice.decision);
                styleCompanionButton(button, CompanionButtonLook::Outlined);
                button->setEnabled(!busy);
                const QString decision = choice.decision;
                // Grant and decision are captured as copies, because the list and the loop
                // variables are gone by the time of a click.
                connect(button, &QPushButton::clicked, this,
                        [this, grant, decision] { decide(grant, decision); });
                row->addWidget(button);
                m_decisionButtons.append(button);
            }
            row->addStretch(1);
            panel->addFullWidthChild(buttons);
        } else if (grant.isAccepted()) {
            // An accepted grant may have no booking id. Its panel then shows only the buyer's name
            // and the expiry.
            if (grant.bookingId) {
                auto *open = new QPushButton(QStringLiteral("查看已授权预约"));
                open->setObjectName(QStringLiteral("companion-delegate-open-booking"));
                styleCompanionButton(open, CompanionButtonLook::Filled);
                // Worked out now and captured by value, so the click does not depend on the grant
                // still being there.
                const QString location = AppRoutes::companionBookingPath(*grant.bookingId);
                connect(open, &QPushButton::clicked, this, [this, location] {
                    spawn(pushLocation(this, location), QStringLiteral("orvat.companion"));
                });
                panel->addChild(open);
            }
        } else {
            panel->addChild(
                orvatTextLabel(QStringLiteral("授权已失效或已拒绝"), OrvatTextStyles::bodySmall));
        }
        column->addWidget(panel);
    }
    column->addStretch(1);
    return list;
}

// Starts the work and returns at once; the guarded pointer made from this lets the coroutine
// notice when the page has gone.
void CompanionDelegatesPage::decide(const CompanionDelegateGrant &grant, const QString &decision)
{
    spawn(decideOnce(this, grant, decision), QStringLiteral("orvat.companion"));
}

QCoro::Task<> CompanionDelegatesPage::decideOnce(QPointer<CompanionDelegatesPage> self,
                                                 CompanionDelegateGrant grant, QString decision)
{
    // Needed before the first read, since everything below is reached through the page.
    if (!self)
        co_return;
    CompanionCommands &commands = self->read(companionCommandsProvider.notifier());
    const std::shared_ptr<CompanionRepository> repository = self->read(companionRepositoryProvider);
    // The function holds its own copies, including shared ownership of the repository, so it does
    // not need the page while the command runs. Only the key comes from outside.
    const auto run = [repository, grant, decision](QString key) {
        return decideCompanionDelegateGrant(repository, grant, decision, std::move(key));
    };
    // The name holds the grant but not the decision: accepting and refusing grant 7 both run as
    // delegate-7, and only the body tells them apart.
    auto running = commands.execute(QStringLiteral("delegate-") + grant.id,
                                    companionDelegateDecisionBody(grant, decision), run);
    co_await std::move(running);
    // The page may have closed during the wait, and the container is reached through it, so the
    // list is invalidated only while the page still exists.
    if (self)
        self->container().invalidate(companionDelegatesProvider);
}

} // namespace orvat
