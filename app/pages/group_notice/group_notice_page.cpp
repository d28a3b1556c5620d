/*
 * Shows group application notices as three sections, pending, processed and removed, under a
 * section for management changes. The page watches one controller state, and each change leads to
 * refreshView, which picks the loading, failure or content page of a stack and rebuilds the
 * section widgets from that state. User actions run as spawned static coroutines that hold the
 * page through a QPointer and test it before use, because the page may be destroyed while they
 * wait. Their results come back through the controller's state, so no card is edited in place.
 */
#include "group_notice_page.h"

#include "app/api/chat_group/group_governance_repository.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/group_notice/group_management_notices_section.h"
#include "app/components/group_notice/group_notice_cards.h"
#include "app/components/group_notice/group_notice_section_header.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/group_notice/group_notice_controller.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kHistoryLocation = QStringLiteral("/chat-group-invitations?tab=outgoing");

// Used as the suffix of object names, so the empty card, retry button and footer button of each
// section can be told apart.
QString sectionName(GroupNoticeSection section)
{
    return groupNoticeSectionApiValue(section);
}

// Three dots in a row, drawn for both pixel ratios.
QIcon moreIcon(const QColor &color)
{
    QIcon icon;
    // The second pixmap has 48 x 48 pixels, but its device pixel ratio of 2 keeps the painter's
    // coordinates at 24 x 24. The same centres, x = 5, 12 and 19 at y = 12, therefore serve both
    // sizes.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const qreal x : {5.0, 12.0, 19.0})
            painter.drawEllipse(QPointF(x, 12), 2, 2);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QLabel *plainLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    // The colour goes into the label's own palette, and the accessible name is set to the text on
    // screen.
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    return label;
}

QString actionFailedText()
{
    return QStringLiteral("操作失败，请稍后重试");
}

QString decidedText(bool approve)
{
    return approve ? QStringLiteral("已同意入群申请") : QStringLiteral("已拒绝入群申请");
}

// Returns an empty any if the anchor is gone, otherwise an any that holds std::optional<int>.
// openMenu casts to exactly that type, so the two must change together.
QCoro::Task<std::any> showMoreMenu(QPointer<QWidget> anchor)
{
    if (!anchor)
        co_return std::any();
    std::vector<AnchoredActionMenuEntry<int>> entries{{0, QStringLiteral("历史邀请"), {}}};
    const std::optional<int> picked = co_await showAnchoredActionMenu(
        anchor.data(), std::move(entries), QStringLiteral("group_notice_menu_surface"));
    co_return std::any(picked);
}

} // namespace

GroupNoticePage::GroupNoticePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { refreshView(); })
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("group_notice_page"));
    setAccessibleName(QStringLiteral("群申请"));
    setFocusPolicy(Qt::StrongFocus);
    m_watcher.useContainer(container);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("群申请"), this);
    bar->backButton()->setToolTip(QStringLiteral("返回"));
    bar->backButton()->setAccessibleName(QStringLiteral("返回"));
    connect(bar, &OrvatSecondaryAppBar::backRequested, this, [this] {
        spawn(goBack(QPointer<GroupNoticePage>(this)), QStringLiteral("group_notice.back"));
    });
    // The constructor takes a glyph, so Back is only a placeholder here; the dots set two lines
    // below replace it.
    m_more = new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("更多"), bar);
    m_more->setObjectName(QStringLiteral("group_notice_more"));
    m_more->setCustomIcon(moreIcon(OrvatColors::text));
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        spawn(openMenu(QPointer<GroupNoticePage>(this)), QStringLiteral("group_notice.menu"));
    });
    bar->addTrailingWidget(m_more);
    outer->addWidget(bar);
    outer->addWidget(m_stack, 1);

    m_loading = new OrvatListStatus(QStringLiteral("group_notice_status"),
                                    QStringLiteral("group_notice_status_retry"), m_stack);
    m_loading->showLoading();
    m_stack->addWidget(m_loading);

    m_failure = new QWidget(m_stack);
    {
        auto *column = new QVBoxLayout(m_failure);
        column->addStretch(1);
        auto *text = plainLabel(QStringLiteral("群申请暂时加载失败"), OrvatTextStyles::bodyMedium,
                                m_failure);
        text->setObjectName(QStringLiteral("group_notice_failed"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        auto *retry = new QPushButton(QStringLiteral("重试"), m_failure);
        retry->setObjectName(QStringLiteral("group_notice_failed_retry"));
        retry->setAccessibleName(retry->text());
        OrvatTheme::applyButtonVariant(retry, OrvatButtonVariant::Outlined);
        connect(retry, &QPushButton::clicked, this, &GroupNoticePage::refreshAll);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_stack->addWidget(m_failure);

    // The scroll area is the third page of the stack. Its content widget is built once; later
    // updates replace only the cards inside the three section layouts and leave the headers and
    // the management section in place.
    m_scroll = new OrvatPullRefreshArea(container.read(clockProvider), m_stack);
    m_scroll->setObjectName(QStringLiteral("group_notice_content"));
    m_scroll->onRefresh = [this] { refreshAll(); };
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    {
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, OrvatColors::pageBackground);
        content->setPalette(palette);
    }
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);
    m_management = new GroupManagementNoticesSection(container, content);
    column->addWidget(m_management);
    // Starts with a count of 0, which refreshView replaces with the total from the state. The
    // other two headers are given nullopt and are never updated.
    m_pendingHeader = new GroupNoticeSectionHeader(QStringLiteral("入群审核"), 0, content);
    column->addWidget(m_pendingHeader);
    m_pending = new QVBoxLayout;
    m_pending->setSpacing(10);
    column->addLayout(m_pending);
    column->addWidget(
        new GroupNoticeSectionHeader(QStringLiteral("已处理"), std::nullopt, content));
    m_processed = new QVBoxLayout;
    column->addLayout(m_processed);
    column->addWidget(
        new GroupNoticeSectionHeader(QStringLiteral("踢出记录"), std::nullopt, content));
    m_removed = new QVBoxLayout;
    m_removed->setSpacing(10);
    column->addLayout(m_removed);
    column->addStretch(1);
    m_scroll->setWidget(content);
    m_stack->addWidget(m_scroll);

    // Comes after all widgets exist, because it uses the stack, the scroll area, the pending
    // header and the three layouts. It also makes the first watch call on the controller's
    // provider.
    refreshView();
    QPointer<GroupNoticePage> page = this;
    // The lookup starts from the page widget, so it waits for the next event loop turn, when the
    // caller has had the chance to place the page in its parent. Once connected, a changed display
    // name rebuilds the cards; UniqueConnection prevents a second identical connection.
    QTimer::singleShot(0, this, [page] {
        if (!page)
            return;
        if (UserDisplayNameData *names = userDisplayNameData(page))
            connect(names, &UserDisplayNameData::changed, page, &GroupNoticePage::refreshView,
                    Qt::UniqueConnection);
    });
}

GroupNoticePage::~GroupNoticePage() = default;

GroupNoticeController &GroupNoticePage::controller() const
{
    return m_container.read(groupNoticeControllerProvider.notifier());
}

void GroupNoticePage::refreshAll()
{
    // Shared by the pull gesture, F5 and the retry button of the failure page.
    spawn(runRefresh(QPointer<GroupNoticePage>(this)), QStringLiteral("group_notice.refresh"));
}

QCoro::Task<> GroupNoticePage::runRefresh(QPointer<GroupNoticePage> page)
{
    if (!page)
        co_return;
    // Raising the counter gives its watchers a new value, for example 4 becomes 5, which is how
    // the management notices are told to reload. It happens before the await, so they do not wait
    // for the three sections.
    page->m_container.read(groupManagementNoticeRefreshProvider.notifier())
        .update([](qint64 count) { return count + 1; });
    co_await page->controller().refreshAll();
}

void GroupNoticePage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refreshAll();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GroupNoticePage::refreshView()
{
    // Watching, rather than just reading, makes the watcher call this method again on the next
    // change.
    const AsyncValue<GroupNoticeState> value = m_watcher.watch(groupNoticeControllerProvider);
    const GroupNoticeState *state = value.valueOrNull();
    // Without a value, the failure page needs an error and no load in progress, so a retry after a
    // failure goes back to the loading page. Once a value is present, the content stays up
    // whatever the error flag says.
    if (!state) {
        m_stack->setCurrentWidget(
            value.hasError() && !value.isLoading() ? m_failure : static_cast<QWidget *>(m_loading));
        return;
    }
    m_stack->setCurrentWidget(m_scroll);
    m_scroll->setRefreshing(state->refreshing);
    m_pendingHeader->setCount(state->pending.totalCount);
    rebuildSections(*state);
}

void GroupNoticePage::rebuildSections(const GroupNoticeState &state)
{
    // A rebuild can start from a click on one of these widgets, so they are deleted later instead
    // of at once. Hiding them first keeps the old cards from showing beside the new ones until
    // then.
    for (QWidget *widget : std::as_const(m_sectionWidgets)) {
        widget->hide();
        widget->deleteLater();
    }
    m_sectionWidgets.clear();
    fillSection(m_pending, GroupNoticeSection::pending, state.pending.items, state.pending.error,
                state.pending.hasMore, state.pending.loadingMore, state.pending.loadMoreFailed,
                QStringLiteral("暂无待审核申请"), state);
    fillSection(m_processed, GroupNoticeSection::processed, state.processed.items,
                state.processed.error, state.processed.hasMore, state.processed.loadingMore,
                state.processed.loadMoreFailed, QStringLiteral("暂无已处理申请"), state);
    fillSection(m_removed, GroupNoticeSection::removed, state.removed.items, state.removed.error,
                state.removed.hasMore, state.removed.loadingMore, state.removed.loadMoreFailed,
                QStringLiteral("暂无踢出记录"), state);
}

// The notice type T selects the kind of card at compile time, while the section value separates
// pending from processed, which share one type. Every widget goes through add, and a footer button
// may follow the items.
template <typename T>
void GroupNoticePage::fillSection(QVBoxLayout *into, GroupNoticeSection section,
                                  const QList<T> &items, const std::optional<QString> &error,
                                  bool hasMore, bool loadingMore, bool loadMoreFailed,
                                  const QString &emptyText, const GroupNoticeState &state)
{
    // Recording the widget matters as much as placing it: rebuildSections removes only what is in
    // m_sectionWidgets, so an unrecorded widget would stay through every rebuild.
    const auto add = [&](QWidget *widget) {
        into->addWidget(widget);
        m_sectionWidgets.append(widget);
    };
    QWidget *host = m_scroll->widget();
    // An empty section gets one card showing the error if there is one, otherwise the empty text,
    // and only an error adds a retry button. The early return means no footer button appears here,
    // even when hasMore is true.
    if (items.isEmpty()) {
        auto *card = new GroupNoticeCard(host);
        card->setObjectName(QStringLiteral("group_notice_empty_") + sectionName(section));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 18, 16, 18);
        column->setSpacing(8);
        const QString text = error.value_or(emptyText);
        auto *label = plainLabel(text, OrvatTextStyles::bodySmall, card);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        card->setAccessibleName(text);
        if (error) {
            auto *retry = new QPushButton(QStringLiteral("重试"), card);
            retry->setObjectName(QStringLiteral("group_notice_retry_") + sectionName(section));
            retry->setAccessibleName(retry->text());
            OrvatTheme::applyButtonVariant(retry, OrvatButtonVariant::Outlined);
            connect(retry, &QPushButton::clicked, this, [this, section] {
                spawn(controller().retrySection(section), QStringLiteral("group_notice.retry"));
            });
            column->addWidget(retry, 0, Qt::AlignHCenter);
        }
        add(card);
        return;
    }
    // Has to be resolved at compile time: the cards in this branch accept only application
    // notices, and the other branch iterates over removal notices, so a plain if would not compile
    // for both types.
    if constexpr (std::is_same_v<T, ManagedGroupApplicationNotice>) {
        if (section == GroupNoticeSection::pending) {
            for (const ManagedGroupApplicationNotice &notice : items) {
                auto *card = new GroupNoticeApplicationCard(host);
                // The key computed from the notice tells whether a decision on it is already being
                // processed, and the card is given that flag.
                card->set(notice, state.processingApplicationKeys.contains(
                                      GroupNoticeController::processingKey(notice)));
                // Copies the notice into the lambda, since the list it comes from belongs to a
                // state that may have been replaced by the time of the click.
                connect(card, &GroupNoticeApplicationCard::decided, this,
                        [this, notice](const QString &decision) { decide(notice, decision); });
                add(card);
            }
        } else {
            auto *card = new GroupNoticeCard(host);
            card->setObjectName(QStringLiteral("group_notice_processed_card"));
            auto *rows = new QVBoxLayout(card);
            rows->setContentsMargins(0, 4, 0, 4);
            rows->setSpacing(0);
            for (qsizetype i = 0; i < items.size(); ++i) {
                // Dividers go between rows only, so three items get two dividers and a single item
                // gets none.
                if (i > 0) {
                    auto *divider = new QFrame(card);
                    divider->setFixedHeight(1);
                    divider->setStyleSheet(QStringLiteral("background: #EBEAE6;"));
                    rows->addWidget(divider);
                }
                rows->addWidget(new GroupNoticeProcessedRow(items[i], card));
            }
            // Only the outer card is recorded; its rows and dividers are its children and are
            // deleted with it.
            add(card);
        }
    } else {
        for (const ManagedGroupRemovalNotice &notice : items)
            add(new GroupNoticeRemovedCard(notice, host));
    }

    // The footer is left out only if nothing more is available, nothing failed and nothing is
    // loading.
    if (!hasMore && !error && !loadingMore)
        return;
    QString text;
    // Loading wins over an error left from an earlier attempt, so a retry in progress shows the
    // loading text.
    if (loadingMore)
        text = QStringLiteral("加载中…");
    else if (error)
        text = QStringLiteral("加载失败，点击重试");
    else
        text = QStringLiteral("加载更多");
    auto *more = new QPushButton(text, host);
    more->setObjectName(QStringLiteral("group_notice_more_") + sectionName(section));
    more->setAccessibleName(text);
    OrvatTheme::applyButtonVariant(more, OrvatButtonVariant::Text);
    // Disabled during a load, so a second click cannot start the same request.
    more->setEnabled(!loadingMore);
    // An error can come from the section itself or from fetching a further page. With an error and
    // loadMoreFailed false, the click retries the section; with loadMoreFailed true, or with no
    // error, it asks for the next page.
    const bool retrySection = error && !loadMoreFailed;
    connect(more, &QPushButton::clicked, this, [this, section, retrySection] {
        spawn(retrySection ? controller().retrySection(section) : controller().loadMore(section),
              QStringLiteral("group_notice.more"));
    });
    add(more);
}

void GroupNoticePage::decide(const ManagedGroupApplicationNotice &notice, const QString &decision)
{
    spawn(runDecision(QPointer<GroupNoticePage>(this), notice, decision),
          QStringLiteral("group_notice.decide"));
}

// The notice and the decision are taken by value, so they live in the coroutine frame and stay
// valid across the await after the card that sent them is gone.
QCoro::Task<> GroupNoticePage::runDecision(QPointer<GroupNoticePage> page,
                                           ManagedGroupApplicationNotice notice, QString decision)
{
    if (!page)
        co_return;
    GroupNoticeController &controller = page->controller();
    // Only chooses the wording of the success message; any value other than "approve" gives the
    // rejection text.
    const bool approve = decision == QLatin1String("approve");
    std::optional<QString> failure;
    bool done = false;
    try {
        done = co_await controller.decideApplication(notice, decision);
    } catch (const ApiException &error) {
        // A cancelled request leaves failure empty, so the user sees no error for it.
        if (error.type() != ApiExceptionType::cancelled)
            failure = error.message();
    } catch (...) {
        failure = actionFailedText();
    }
    // The page may have been closed during the await, and the toast needs it as its anchor.
    if (!page)
        co_return;
    // If the call returns false without throwing, neither branch applies and nothing is shown.
    if (done)
        OrvatToast::show(page, decidedText(approve), OrvatToastType::Success);
    else if (failure)
        OrvatToast::show(page, *failure, OrvatToastType::Error);
}

QCoro::Task<> GroupNoticePage::openMenu(QPointer<GroupNoticePage> page)
{
    if (!page)
        co_return;
    QPointer<QWidget> anchor = page->m_more;
    // Captures the guarded anchor instead of the page, so showMoreMenu can check for itself that
    // the button still exists.
    GuardedNavigation::Action action = [anchor] { return showMoreMenu(anchor); };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(QPointer<QWidget>(page.data()), action);
    // No answer means that the guarded call gave no result; the page is tested again because the
    // menu was open during the await.
    if (!page || !answer)
        co_return;
    // The cast gives null for the empty any returned when the anchor was gone, and the inner
    // optional is empty when no entry was picked. The picked number is not compared, because the
    // menu has a single entry.
    const auto *picked = std::any_cast<std::optional<int>>(&*answer);
    if (!picked || !*picked)
        co_return;
    co_await GuardedNavigation::pushGuarded(QPointer<QWidget>(page.data()), kHistoryLocation);
}

QCoro::Task<> GroupNoticePage::goBack(QPointer<GroupNoticePage> page)
{
    // Looks up the router only if the page still exists, and stops if there is none.
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    // With nothing to pop, for example when this page is the first one in the router, going back
    // leads to the messages route instead.
    if (router->canPop()) {
        co_await router->pop();
        co_return;
    }
    router->go(AppRoutes::messages);
}

} // namespace orvat
