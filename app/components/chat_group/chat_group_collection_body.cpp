/*
 * Shows a list of chat groups on one of four stacked pages: loading, error, empty or the rows.
 * Loads run in ChatGroupCollectionState, whose changed signal leads to applyFilter(), and that
 * method alone picks the page and builds the rows. Session, remark and membership changes arrive
 * through update(), search text through setQuery(), and both end in applyFilter() too. A join
 * passes through a guard kept for its group, marks the group as joining while the request runs,
 * then removes the row or leaves it according to the answer. The coroutines here hold the widget
 * through a QPointer, because it may be destroyed while they wait.
 */
#include "chat_group_collection_body.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/utils/action_guard.h"
#include "app/viewmodels/chat_group/chat_group_collection_sources.h"
#include "app/viewmodels/chat_group/chat_group_collection_state.h"
#include "chat_group_collection_card.h"
#include "framework/async/spawn.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The grey blocks shown until the first page is there.
class LoadingBlocks : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Draws four blocks of alternating height, 12 apart. Their tops are 12, 200, 304 and 492 and
    // the last one ends at 584, so a shorter widget simply cuts them off.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::outline);
        qreal top = 12;
        for (int i = 0; i < 4; ++i) {
            const qreal height = i % 2 == 0 ? 176 : 92;
            painter.drawRoundedRect(QRectF(16, top, width() - 32, height), 16, 16);
            top += height + 12;
        }
    }
};

// The round tinted mark above an empty or failed list.
class StateMark : public QWidget
{
public:
    StateMark(QString glyph, QColor color, QWidget *parent)
        : QWidget(parent)
        , m_glyph(std::move(glyph))
        , m_color(color)
    {
        setFixedSize(64, 64);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawEllipse(rect());
        // The circle is drawn without a pen, so the glyph's colour has to be set after it.
        painter.setPen(m_color);
        painter.setFont(orvatFont(26, 600));
        painter.drawText(rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QString m_glyph;
    QColor m_color;
};

// Builds a wrapped, centred label. The colour goes in through a copy of the label's own palette,
// so its other palette roles stay as they were.
OrvatLabel *centredLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Awaits the work and swallows whatever it throws, so a failure never reaches spawn(). The task is
// taken by value, which keeps it alive in this coroutine until it is done.
QCoro::Task<> ignoreFailure(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // Remarks are a nicety: without them the list shows the groups' own names.
    }
}

// Both arguments are copies held by the coroutine, since open() returns while navigation may still
// be waiting.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// Reads the status defensively: {"membership_status":"active"} gives "active", while a non-object,
// a missing key or a value that is not a string gives an empty string instead of throwing.
// joinOnce() treats that empty string as an answer, not as a failed request.
QString membershipStatusOf(const Json &answer)
{
    if (!answer.is_object())
        return {};
    const auto status = answer.find("membership_status");
    if (status == answer.end() || !status->is_string())
        return {};
    return QString::fromStdString(status->get<std::string>());
}

} // namespace

// Builds all pages first and starts the list last. The watcher's callback is update(), which uses
// the stack, the labels and the list, so it must not run before they exist.
ChatGroupCollectionBody::ChatGroupCollectionBody(ProviderContainer &container,
                                                 ChatGroupCollectionOptions options,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
    , m_options(std::move(options))
    , m_mode(chatGroupCollectionModeOf(m_options.managed, m_options.recommended))
    , m_stack(new QStackedWidget(this))
    , m_loadingState(new LoadingBlocks(m_stack))
    , m_errorState(new QWidget(m_stack))
    , m_emptyState(new QWidget(m_stack))
    , m_list(new ChatGroupCollectionListView(m_stack))
    , m_progress(new QWidget(this))
{
    setObjectName(QStringLiteral("chat-group-collection-") + chatGroupCollectionModeKey(m_mode));
    m_watcher.useContainer(container);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(palette);

    m_loadingState->setAccessibleName(QStringLiteral("正在加载"));
    {
        auto *column = new QVBoxLayout(m_errorState);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        // The stretches of 12 above and 88 below place the content near the top: of 500 spare
        // pixels about 60 go above it and 440 below. The empty page uses the same split.
        column->addStretch(12);
        column->addWidget(new StateMark(QStringLiteral("!"), OrvatColors::error, m_errorState), 0,
                          Qt::AlignHCenter);
        auto *message = centredLabel(QStringLiteral("内容暂时加载失败"), orvatFont(14),
                                     OrvatColors::secondaryText, m_errorState);
        message->setObjectName(QStringLiteral("chat-group-collection-error"));
        column->addWidget(message);
        auto *retry = new QPushButton(QStringLiteral("重新加载"), m_errorState);
        retry->setObjectName(QStringLiteral("chat-group-collection-retry"));
        OrvatTheme::applyButtonVariant(retry, OrvatButtonVariant::Filled);
        connect(retry, &QPushButton::clicked, this, &ChatGroupCollectionBody::refresh);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(88);
    }
    {
        auto *column = new QVBoxLayout(m_emptyState);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(10);
        column->addStretch(12);
        column->addWidget(new StateMark(QStringLiteral("群"), OrvatColors::brand, m_emptyState), 0,
                          Qt::AlignHCenter);
        m_emptyTitle = centredLabel(QString(), orvatFont(16, 600), OrvatColors::text, m_emptyState);
        m_emptyTitle->setObjectName(QStringLiteral("chat-group-collection-empty-title"));
        m_emptyMessage =
            centredLabel(QString(), orvatFont(13), OrvatColors::secondaryText, m_emptyState);
        m_emptyMessage->setObjectName(QStringLiteral("chat-group-collection-empty-message"));
        column->addWidget(m_emptyTitle);
        column->addWidget(m_emptyMessage);
        column->addStretch(88);
    }
    m_stack->addWidget(m_loadingState);
    m_stack->addWidget(m_errorState);
    m_stack->addWidget(m_emptyState);
    m_stack->addWidget(m_list);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // A thin bar over the top while a reload the user asked for runs.
    m_progress->setObjectName(QStringLiteral("groups-refresh-progress"));
    m_progress->setAccessibleName(QStringLiteral("正在刷新"));
    // The bar lies over the top edge of the list, so mouse events must pass through to the rows
    // beneath.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->setAutoFillBackground(true);
    QPalette bar = m_progress->palette();
    bar.setColor(QPalette::Window, OrvatColors::brand);
    m_progress->setPalette(bar);
    m_progress->hide();

    // The list gets a plain pointer and takes no ownership of the loader.
    m_list->setImageLoader(container.read(networkImageLoaderProvider).get());
    connect(m_list, &ChatGroupCollectionListView::groupActivated, this,
            &ChatGroupCollectionBody::open);
    connect(m_list, &ChatGroupCollectionListView::joinRequested, this,
            &ChatGroupCollectionBody::join);
    connect(m_list, &ChatGroupCollectionListView::refreshRequested, this,
            &ChatGroupCollectionBody::refresh);
    // Serves both the footer and scrolling near the end. It looks up m_state when called, not when
    // connected, so it keeps working after startList() has replaced the state.
    const auto more = [this] {
        if (m_state)
            spawn(m_state->loadMore(), QStringLiteral("chat_group.collection.more"));
    };
    connect(m_list, &ChatGroupCollectionListView::loadMoreRequested, this, more);
    connect(m_list, &ChatGroupCollectionListView::nearEnd, this, more);

    // Remarks are fetched only for a signed-in viewer. The result is not used here: update()
    // watches the provider, so new remarks rename the rows when they arrive.
    if (container.read(sessionStoreProvider).isAuthenticated()) {
        spawn(ignoreFailure(
                  container.read(chatGroupConversationRemarksProvider.notifier()).refresh()),
              QStringLiteral("chat_group.collection.remarks"));
    }
    // Must stay last: this first run of update() finds no identity yet and therefore starts the
    // list.
    m_watcher.updateNow();
}

ChatGroupCollectionBody::~ChatGroupCollectionBody() = default;

// Replaces the state object and begins its first load. Recording the identity here is what lets
// later runs of update() tell a remark change from a session change.
void ChatGroupCollectionBody::startList(const SessionIdentity &identity)
{
    m_identity = identity;
    // Deletion is deferred, so the old state is not destroyed under a call that may still be
    // running on it.
    if (m_state)
        m_state->deleteLater();
    m_state = new ChatGroupCollectionState(
        makeChatGroupCollectionSources(m_container, m_mode, identity), this);
    connect(m_state, &ChatGroupCollectionState::changed, this,
            &ChatGroupCollectionBody::applyFilter);
    connect(m_state, &ChatGroupCollectionState::loadMoreFailed, this, [this] {
        OrvatToast::show(this, QStringLiteral("加载更多失败，请稍后重试"), OrvatToastType::Error);
    });
    // Only this first load asks for the saved copy. refresh() and setReloadToken() work on a list
    // that has already been started.
    ChatGroupReloadOptions first;
    first.restoreSaved = true;
    spawn(m_state->reload(first), QStringLiteral("chat_group.collection.load"));
}

// Runs once from the constructor and again whenever a watched provider changes. Only a different
// identity starts a new list; any other change just rebuilds the rows from what is loaded.
void ChatGroupCollectionBody::update()
{
    const SessionIdentity identity = m_watcher.watch(sessionIdentityProvider);
    // These two results are dropped because applyFilter() reads the values itself. The calls are
    // needed all the same: without them a new remark or marker would not lead back here.
    m_watcher.watch(chatGroupConversationRemarksProvider);
    m_watcher.watch(chatGroupMembershipProfileRefreshesProvider);
    if (!m_identity || !(*m_identity == identity))
        startList(identity);
    applyFilter();
}

// Filters locally and sends no request. An unchanged query returns early, which saves rebuilding
// the rows.
void ChatGroupCollectionBody::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    applyFilter();
}

// The first token is only remembered, because the constructor has already started a load. With
// tokens 5, 5 and 6, the first is stored, the second is ignored and the third reloads. The
// optional keeps "no token yet" apart from a token of 0.
void ChatGroupCollectionBody::setReloadToken(qint64 token, bool background)
{
    const bool first = !m_reloadToken;
    if (!first && *m_reloadToken == token)
        return;
    m_reloadToken = token;
    if (!first && m_state)
        spawn(m_state->reloadForNewToken(background), QStringLiteral("chat_group.collection.load"));
}

void ChatGroupCollectionBody::refresh()
{
    if (!m_state)
        return;
    ChatGroupReloadOptions options;
    // Asks the state to keep its present content during the reload, where startList() begins with
    // a new, empty state.
    options.preserveContent = true;
    spawn(m_state->reload(options), QStringLiteral("chat_group.collection.load"));
}

// Brings the whole widget in line with the state, the query, the remarks and the markers. It can
// be called at any time and as often as needed, since it derives everything afresh. The order of
// the checks matters: loading comes before error, error before empty, and rows come last.
void ChatGroupCollectionBody::applyFilter()
{
    if (!m_state)
        return;
    const QHash<QString, QString> remarks =
        m_container.read(chatGroupConversationRemarksProvider).remarks;
    const QHash<QString, ChatGroupSummaryRef> markers =
        m_container.read(chatGroupMembershipProfileRefreshesProvider);
    const QString query = m_query;
    // The filter is stored in the state and outlives this call, so it captures copies of the
    // remarks and the query. It has to be set before visibleItems() is read, or the rows would
    // follow the previous query.
    m_state->setFilter([remarks, query](const ChatGroupSummary &group) {
        return chatGroupMatchesQuery(group, query, remarks);
    });

    const QList<ChatGroupSummary> visible = m_state->visibleItems();
    m_progress->setVisible(m_state->showsRefreshProgress());
    if (m_state->isLoading()) {
        m_stack->setCurrentWidget(m_loadingState);
        return;
    }
    // Tests the loaded items, not the filtered ones. A failed reload therefore leaves existing
    // rows on screen, and a search without hits is not mistaken for an error.
    if (m_state->hasError() && m_state->items().isEmpty()) {
        m_stack->setCurrentWidget(m_errorState);
        return;
    }
    if (visible.isEmpty()) {
        // Separates a search without hits from a list that has no groups. Only the second case
        // uses the caller's title and a message that depends on the mode.
        const bool noMatch = m_state->hasNoMatch();
        m_emptyTitle->setText(noMatch ? QStringLiteral("没有找到匹配的社群")
                                      : m_options.emptyTitle);
        m_emptyMessage->setText(noMatch ? QStringLiteral("仅搜索当前已加载的社群。")
                                : m_mode == ChatGroupCollectionMode::recommended
                                    ? QStringLiteral("更多社群正在准备中。")
                                    : QStringLiteral("加入社群后，可以在这里快速回到聊天入口。"));
        m_emptyState->setAccessibleName(m_emptyTitle->text());
        m_stack->setCurrentWidget(m_emptyState);
        return;
    }

    QList<ChatGroupCollectionRow> rows;
    for (const ChatGroupSummary &loaded : visible) {
        const QString imGroupId = loaded.providerGroupId.value_or(QString()).trimmed();
        // Markers are keyed by the trimmed provider group id. A group without one has no marker
        // and a failed lookup gives null, so in both cases the loaded summary is shown.
        const ChatGroupSummaryRef marker = imGroupId.isEmpty() ? nullptr : markers.value(imGroupId);
        ChatGroupCollectionRow row;
        row.group = marker ? *marker : loaded;
        row.title = chatGroupCollectionTitle(row.group, m_mode, remarks);
        // From here on row.group is used, not loaded, so that title, role, meta and join label all
        // describe the same summary. The role is shown only for an active membership.
        if (row.group.membershipStatus == QLatin1String("active"))
            row.role = chatGroupRoleLabel(row.group.viewerRole);
        row.meta = chatGroupSummaryMeta(row.group);
        if (m_mode == ChatGroupCollectionMode::recommended && row.group.canRequestJoin())
            row.joinLabel = chatGroupJoinLabel(row.group);
        row.joining = m_joining.contains(row.group.id);
        rows.append(row);
    }
    const auto footer = !m_state->hasMore()        ? ChatGroupCollectionModel::Footer::none
                        : m_state->isLoadingMore() ? ChatGroupCollectionModel::Footer::loading
                                                   : ChatGroupCollectionModel::Footer::loadMore;
    // Replacing the rows can move the scroll position, so it is saved and put back. setValue()
    // keeps the value within the bar's range if the list has become shorter.
    const int scroll = m_list->verticalScrollBar()->value();
    m_list->collectionModel()->setRows(rows, footer);
    m_list->verticalScrollBar()->setValue(scroll);
    m_stack->setCurrentWidget(m_list);
}

// The current page of the stack is the only record of what is shown, so this answer cannot drift
// from the screen.
ChatGroupCollectionBody::Shown ChatGroupCollectionBody::shown() const
{
    QWidget *current = m_stack->currentWidget();
    if (current == m_loadingState)
        return Shown::loading;
    if (current == m_errorState)
        return Shown::error;
    if (current == m_emptyState)
        return Shown::empty;
    return Shown::list;
}

QString ChatGroupCollectionBody::emptyTitle() const
{
    return m_emptyTitle->text();
}

QString ChatGroupCollectionBody::emptyMessage() const
{
    return m_emptyMessage->text();
}

// The progress bar belongs to no layout, so it is stretched to the full width by hand, 2 pixels
// high, and raised above the stack.
void ChatGroupCollectionBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_progress->setGeometry(0, 0, width(), 2);
    m_progress->raise();
}

void ChatGroupCollectionBody::open(const ChatGroupSummary &group)
{
    spawn(pushTo(QPointer<QWidget>(this), AppRoutes::chatGroupDetailPath(group.id)),
          QStringLiteral("chat_group.collection.open"));
}

// Public, so it checks the mode itself and does not rely on the button being absent in the other
// lists.
void ChatGroupCollectionBody::join(const ChatGroupSummary &group)
{
    if (m_mode != ChatGroupCollectionMode::recommended)
        return;
    spawn(runJoin(QPointer<ChatGroupCollectionBody>(this), &m_container, group),
          QStringLiteral("chat_group.collection.join"));
}

// Static, with every argument passed as a copy or a pointer, so nothing depends on an implicit
// this after a wait. The container is a plain pointer and must outlive the join.
QCoro::Task<> ChatGroupCollectionBody::runJoin(QPointer<ChatGroupCollectionBody> self,
                                               ProviderContainer *container, ChatGroupSummary group)
{
    if (!self)
        co_return;
    // Each group has a guard of its own, created on its first join and kept for later ones, so
    // joining group 7 does not involve the guard of group 9.
    auto &guard = self->m_joinGuards[group.id];
    if (!guard)
        guard = std::make_unique<ActionGuard>(*container->read(clockProvider));
    ActionGuard::Action action = [self, container, group] {
        return joinOnce(self, container, group);
    };
    co_await guard->run(std::move(action));
}

// Sends one join request and settles its result. The group counts as joining from just before the
// request until the answer or the failure is in.
QCoro::Task<> ChatGroupCollectionBody::joinOnce(QPointer<ChatGroupCollectionBody> self,
                                                ProviderContainer *container,
                                                ChatGroupSummary group)
{
    if (!self)
        co_return;
    self->m_joining.insert(group.id);
    // Redraws at once, so the button shows its spinner before the request goes out.
    self->applyFilter();
    const std::shared_ptr<ChatGroupRepository> repository =
        container->read(chatGroupRepositoryProvider);
    // Stays unset when the request throws. A set but empty status means the service answered
    // without a usable one, and joined() decides on that.
    std::optional<QString> status;
    try {
        const Json answer = co_await repository->setMembership(
            group.id, ChatGroupMembershipChange::join, std::nullopt);
        status = membershipStatusOf(answer);
    } catch (...) {
        status.reset();
    }
    // The widget may have been destroyed during the request; then there is no row to update and no
    // place for a toast.
    if (!self)
        co_return;
    // Cleared on success and failure alike, before the last applyFilter(), or the row would keep
    // its spinner and ignore further clicks.
    self->m_joining.remove(group.id);
    if (status)
        self->joined(group.id, *status);
    else
        OrvatToast::show(self, QStringLiteral("操作失败，请稍后重试"), OrvatToastType::Error);
    self->applyFilter();
}

// Turns the status into an outcome. Both accepted outcomes take the row out of the list; a refusal
// leaves it there, so the viewer can try again.
void ChatGroupCollectionBody::joined(qint64 groupId, const QString &status)
{
    switch (chatGroupJoinOutcomeOf(status)) {
    case ChatGroupJoinOutcome::joined:
        m_state->remove(groupId);
        // Only a completed join asks the groups tab to refresh. An application that was merely
        // submitted does not.
        m_container.read(primaryTabRefreshProvider.notifier()).requestRefresh(groupsTab);
        OrvatToast::show(this, QStringLiteral("已加入群聊"), OrvatToastType::Success);
        return;
    case ChatGroupJoinOutcome::applied:
        m_state->remove(groupId);
        OrvatToast::show(this, QStringLiteral("申请已提交"), OrvatToastType::Success);
        return;
    case ChatGroupJoinOutcome::refused:
        break;
    }
    OrvatToast::show(this, QStringLiteral("暂时无法加入该群"), OrvatToastType::Error);
}

} // namespace orvat
