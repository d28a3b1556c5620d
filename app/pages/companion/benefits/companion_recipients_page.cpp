/*
 * Shows payout accounts one cursor page at a time and, in pick mode, hands a verified one back to
 * the route that opened it. The constructor builds the fixed frame; rebuild() watches the provider
 * for the last cursor in m_cursors, and buildPage() turns the loaded value into rows and pager
 * buttons. The pager buttons change m_cursors and schedule an update, which leads back to
 * rebuild(). Picking goes through choose() and popWith(), which closes the route with the account
 * as its result.
 */
#include "companion_recipients_page.h"

#include "app/api/companion/companion_benefit_providers.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "companion_benefit_widgets.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.recipients_page");
const QString kPath = QStringLiteral("/withdrawal-recipients");
constexpr int kMaxColumnWidth = 720;

QPushButton *textButton(const QString &text, const QString &objectName)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setAccessibleName(text);
    styleCompanionButton(b, CompanionButtonLook::Text);
    return b;
}

// The context is a QPointer, so it reads as null instead of dangling if the page is destroyed
// while the coroutine is suspended.
QCoro::Task<> pushHelp(QPointer<QWidget> context)
{
    co_await GuardedNavigation::pushGuarded(context, AppRoutes::mineHelp);
}

// Takes the recipient by value: the coroutine frame keeps its own copy, which stays valid when the
// row that was tapped is gone. Without a page or a router it ends and nothing is popped.
QCoro::Task<> popWith(QPointer<QWidget> page, CompanionBenefitItem recipient)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (router)
        co_await router->pop(std::any(recipient));
}

} // namespace

CompanionRecipientsPage::CompanionRecipientsPage(bool pick, QWidget *parent)
    : ConsumerWidget(parent)
    , m_pick(pick)
    , m_view(new CompanionAsync)
{
    setObjectName(QStringLiteral("companion_recipients_page"));
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxColumnWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(16, 16, 16, 24);
    stack->setSpacing(12);
    auto *intro = new CompanionPanel;
    intro->addFullWidthChild(companionBenefitText(
        QStringLiteral("仅可使用本人已核验的收款账户。在线绑定暂未开放，可联系平台了解核验"
                       "进度。"),
        OrvatTextStyles::bodyMedium));
    stack->addWidget(intro);
    m_view->setObjectName(QStringLiteral("companion_recipients_view"));
    stack->addWidget(m_view);
    auto *help =
        textButton(QStringLiteral("收款账户核验帮助"), QStringLiteral("companion_recipients_help"));
    help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    connect(help, &QPushButton::clicked, this, [this] { spawn(pushHelp(this), kTag); });
    stack->addWidget(help, 0, Qt::AlignLeft);
    stack->addStretch(1);

    m_scaffold = new CompanionScaffold(
        pick ? QStringLiteral("选择收款账户") : QStringLiteral("收款账户"),
        centredColumnScroll(column, QStringLiteral("companion_recipients_scroll")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

void CompanionRecipientsPage::rebuild()
{
    // The query is the provider's key. The last cursor picks the page, and an empty one, the
    // list's initial entry, asks for the first page.
    const CompanionBenefitQuery query{kPath, m_cursors.last()};
    const auto &page = watch(companionBenefitItemsProvider(query));
    // Set again on each rebuild because it captures the query: a retry has to reload the page now
    // shown, not the one shown when the handler was first made.
    m_view->setRetry(
        [this, query] { container().invalidate(companionBenefitItemsProvider(query)); });
    m_view->setValue(page, [this](const CompanionPage<CompanionBenefitItem> &value) {
        return buildPage(value.items, value.nextCursor.has_value(), value.nextCursor);
    });
}

QWidget *CompanionRecipientsPage::buildPage(const QList<CompanionBenefitItem> &items, bool hasNext,
                                            const std::optional<QString> &next)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (items.isEmpty()) {
        auto *empty = new CompanionPanel;
        empty->addFullWidthChild(companionBenefitText(
            QStringLiteral("暂无收款账户，请先完成收款账户核验"), OrvatTextStyles::bodyMedium));
        column->addWidget(empty);
    }
    for (const CompanionBenefitItem &recipient : items) {
        // Decides both the chevron and the tap handler below, so a row that cannot be picked
        // neither looks nor acts as if it could.
        const bool verified = recipient.status == QLatin1String("verified");
        auto *icon = new OrvatLabel;
        icon->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(QSize(20, 20)));
        MineSettingRowOptions options{
            .subtitle = companionBenefitStatus(recipient.status),
            .leading = icon,
            .showChevron = m_pick && verified,
        };
        // The recipient is captured by value, since the loop reference is only good while the
        // provider's list exists and the tap comes later.
        if (m_pick && verified)
            options.onTap = [this, recipient] { choose(recipient); };
        // Only a verified recipient can be chosen; in view mode every row shows in full.
        options.enabled = !m_pick || verified;
        auto *row =
            new MineSettingRow(recipient.recipientLabel.isEmpty() ? QStringLiteral("收款账户")
                                                                  : recipient.recipientLabel,
                               options);
        row->setObjectName(QStringLiteral("companion_recipient_") + recipient.id);
        auto *panel = new CompanionPanel({}, QMargins(0, 4, 0, 4));
        panel->addFullWidthChild(row);
        column->addWidget(panel);
    }
    // A single page gets no pager. With cursors {none} and a next cursor "b", only the next button
    // shows; pressing it makes the list {none, "b"}, so the previous button appears, and removing
    // "b" again returns to the first page.
    if (m_cursors.size() > 1 || hasNext) {
        auto *pager = new QWidget;
        auto *line = new QHBoxLayout(pager);
        line->setContentsMargins(0, 0, 0, 0);
        if (m_cursors.size() > 1) {
            auto *previous = textButton(QStringLiteral("上一页"),
                                        QStringLiteral("companion_recipients_previous"));
            connect(previous, &QPushButton::clicked, this, [this] {
                // Tested again at click time because the button stays until the rebuild, so a
                // second click may arrive first. The list must keep at least one entry, as
                // rebuild() reads its last one.
                if (m_cursors.size() > 1)
                    m_cursors.removeLast();
                // m_cursors is a plain member that no provider announces, so the rebuild has to be
                // asked for here.
                watcher().scheduleUpdate();
            });
            line->addWidget(previous);
        }
        // The stretch keeps the next button at the right edge even when there is no previous
        // button.
        line->addStretch(1);
        if (hasNext) {
            auto *following =
                textButton(QStringLiteral("下一页"), QStringLiteral("companion_recipients_next"));
            connect(following, &QPushButton::clicked, this, [this, next] {
                m_cursors.append(next);
                watcher().scheduleUpdate();
            });
            line->addWidget(following);
        }
        column->addWidget(pager);
    }
    return box;
}

void CompanionRecipientsPage::choose(const CompanionBenefitItem &recipient)
{
    spawn(popWith(this, recipient), kTag);
}

} // namespace orvat
