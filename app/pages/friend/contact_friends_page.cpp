/*
 * Builds a page that matches the device's address book against registered users, or shows a single
 * notice where matching is unavailable. The view model holds the matching state. User actions go
 * to its notifier, and each state change comes back through one listener to refresh(), which
 * updates the fixed widgets and then the grouped tiles. A scan runs as a detached coroutine that
 * settles legal scope, permission and consent in turn before the view model starts. That coroutine
 * can outlive the page, so it holds a QPointer and checks it after a wait before using the page.
 * The page adds only the scanning flag, which covers the dialogs, and the pause flag.
 */
#include "contact_friends_page.h"

#include "app/components/account_security/contact_discovery_setting.h"
#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/friend_candidate_tile.h"
#include "app/components/friend/friend_request_dialog.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/legal/ensure_remote_legal_scope.h"
#include "app/services/friend/friend_contact_service.h"
#include "app/viewmodels/friend/contact_friends_view_model.h"
#include "app/viewmodels/friend/friend_candidate_actions.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

namespace orvat {

namespace {

// Tag handed to every spawn() in this file, so the detached tasks of the page share one name.
const QString kTag = QStringLiteral("friend.contacts");
const QString kUnsupported = QStringLiteral("当前平台暂不支持通讯录匹配，请使用搜索添加好友");

// The key becomes the object name, by which the button can be found in the widget tree. The text
// may be empty when refresh() fills it in later.
QPushButton *pageButton(const QString &text, const QString &key, OrvatButtonVariant variant,
                        QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    OrvatTheme::applyButtonVariant(button, variant);
    return button;
}

// Starts without text. The caller sets a fixed text once, or refresh() writes a new one on each
// state change.
QLabel *note(const QString &key, QWidget *parent, const OrvatTextStyle &style)
{
    QLabel *label = orvatTextLabel(QString(), style, parent);
    label->setObjectName(key);
    return label;
}

// Which heading a relationship falls under, in the order the groups show.
int groupOf(const QString &relationshipState)
{
    // The result indexes the groups array in rebuildResults(), so both must keep the same order.
    // "friend" gives 2, any state ending in "_pending" gives 1, and everything else, an empty or
    // unknown state included, gives 0 and lands under the addable heading.
    if (relationshipState == QLatin1String("friend"))
        return 2;
    if (relationshipState.endsWith(QLatin1String("_pending")))
        return 1;
    return 0;
}

// Takes its arguments by value because a coroutine keeps parameters in its frame, while a
// reference could dangle once the caller has gone on.
QCoro::Task<> pushAndWait(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, std::move(location));
}

// Wraps the route lookup so that buildMatching() can bind it as a callback that takes only the
// user id.
QCoro::Task<> openProfileOf(QPointer<QWidget> context, qint64 userId)
{
    co_await pushAndWait(context, AppRoutes::publicUserProfilePath(userId));
}

QCoro::Task<std::any> showQuestion(QPointer<QWidget> context, QString title, QString text,
                                   QString no, QString yes)
{
    // The guard may run this after the page has gone. The empty std::any then counts as "no" in
    // ask().
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(title, text);
    dialog->setObjectName(QStringLiteral("contact_friends_dialog"));
    // The values given to the two actions must stay bool, since ask() reads the answer back as a
    // bool.
    dialog->addAction(no, false);
    dialog->addAction(yes, true);
    co_return co_await showOrvatDialog(context, dialog);
}

// The answer of a two-button question: true for the second.
QCoro::Task<bool> ask(QPointer<QWidget> context, QString title, QString text, QString no,
                      QString yes)
{
    // std::bind stores copies of the context and the texts, so the question does not depend on the
    // arguments of this call when the guard gets to it.
    auto showing = GuardedNavigation::runGuardedModal(
        context, std::bind(showQuestion, context, title, text, no, yes));
    const std::optional<std::any> answer = co_await std::move(showing);
    // The pointer form of any_cast yields null on a type mismatch instead of throwing. No answer,
    // an empty answer and a non-bool answer therefore all end as false, and only an explicit true
    // counts as consent.
    const bool *chosen = answer ? std::any_cast<bool>(&*answer) : nullptr;
    co_return chosen &&*chosen;
}

} // namespace

// One heading with its matches, used only while rebuildResults() sorts the state. The matches keep
// the order the view model gave them.
struct ContactFriendsPage::Group
{
    QString name;
    QList<ContactFriendMatch> matches;
};

// Availability is read once and fixes which of the two layouts is built. In the unsupported layout
// the matching widgets stay null, so their accessors return null and refresh() must not be called.
ContactFriendsPage::ContactFriendsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_available(container.read(friendContactMatchingAvailableProvider))
{
    setObjectName(QStringLiteral("contact_friends_page"));
    if (m_available)
        buildMatching();
    else
        buildUnsupported();
}

ContactFriendsPage::~ContactFriendsPage() = default;

QString ContactFriendsPage::unsupportedText() const
{
    return m_unsupported ? m_unsupported->text() : QString();
}

// Subscribes to nothing and creates no actions, as this layout has no state that could change.
void ContactFriendsPage::buildUnsupported()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    m_unsupported = orvatTextLabel(kUnsupported, OrvatTextStyles::bodyMedium, body);
    m_unsupported->setObjectName(QStringLiteral("contact_friends_unsupported"));
    m_unsupported->setAlignment(Qt::AlignCenter);
    column->addWidget(m_unsupported, 1, Qt::AlignCenter);
    auto *scaffold = new MineDetailScaffold(QStringLiteral("通讯录好友"), body, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

void ContactFriendsPage::buildMatching()
{
    QPointer<QWidget> self(this);
    m_actions = new FriendCandidateActions(m_container, true, this);
    // The callbacks hold a QPointer instead of this, because a dialog or a pushed route can still
    // be waiting when the page is destroyed.
    m_actions->setRequestDialog(std::bind(askFriendRequestMessage, self, std::placeholders::_1));
    m_actions->setOpenRequests(std::bind(pushAndWait, self, AppRoutes::newFriends));
    m_actions->setOpenProfile(std::bind(openProfileOf, self, std::placeholders::_1));
    connect(m_actions, &FriendCandidateActions::notice, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
    // The new relationship is written to the view model and not to the tile. The state listener
    // then redraws, which lets the match move to another group and updates the header counts.
    connect(m_actions, &FriendCandidateActions::relationshipChanged, this,
            [this](qint64 id, const QString &state) {
                m_container.read(contactFriendsViewModelProvider.notifier())
                    .updateRelationship(id, state);
            });
    // Reloads just this one candidate, so the other matches stay and no new scan is needed.
    connect(m_actions, &FriendCandidateActions::returned, this, [this](qint64 id) {
        spawn(m_container.read(contactFriendsViewModelProvider.notifier()).refreshCandidate(id),
              kTag);
    });

    auto *column = new QWidget;
    column->setMaximumWidth(contentMaxWidth);
    auto *content = new QVBoxLayout(column);
    content->setContentsMargins(16, 16, 16, 24);
    content->setSpacing(12);

    QWidget *intro = outlinedCard(QStringLiteral("contact_friends_intro"), column);
    auto *introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(16, 16, 16, 16);
    introColumn->setSpacing(8);
    introColumn->addWidget(
        orvatTextLabel(QStringLiteral("查找你认识的人"), OrvatTextStyles::titleMedium, intro));
    introColumn->addWidget(orvatTextLabel(
        QStringLiteral("仅匹配中国大陆手机号，手机号临时上传匹配。联系人姓名仅在本机展示，"
                       "手机号脱敏显示；好友需要你逐个申请添加。"),
        OrvatTextStyles::bodySmall, intro));
    // Created without text, since the label depends on the state and refresh() sets it.
    m_scan = pageButton(QString(), QStringLiteral("contact_friends_scan"),
                        OrvatButtonVariant::Filled, intro);
    connect(m_scan, &QPushButton::clicked, this, &ContactFriendsPage::scan);
    introColumn->addWidget(m_scan);
    content->addWidget(intro);

    m_status = outlinedCard(QStringLiteral("contact_friends_status"), column);
    auto *statusColumn = new QVBoxLayout(m_status);
    statusColumn->setContentsMargins(16, 12, 16, 12);
    statusColumn->setSpacing(8);
    m_progressText = note(QStringLiteral("contact_friends_progress_text"), m_status,
                          OrvatTextStyles::bodyMedium);
    statusColumn->addWidget(m_progressText);
    m_progress = orvatBusyLine(QStringLiteral("contact_friends_progress"),
                               QStringLiteral("正在匹配"), m_status);
    statusColumn->addWidget(m_progress);
    m_error = note(QStringLiteral("contact_friends_error"), m_status,
                   OrvatTextStyles::bodySmall.withColor(OrvatColors::error));
    statusColumn->addWidget(m_error);
    m_permission =
        note(QStringLiteral("contact_friends_permission"), m_status, OrvatTextStyles::bodySmall);
    // This text and the one for failed batches are fixed. refresh() only switches their
    // visibility.
    m_permission->setText(QStringLiteral("未获得通讯录权限，仍可返回使用搜索添加好友。"));
    statusColumn->addWidget(m_permission);
    m_failedText =
        note(QStringLiteral("contact_friends_failed"), m_status, OrvatTextStyles::bodySmall);
    m_failedText->setText(QStringLiteral("部分联系人未匹配完成，已找到的结果已保留。"));
    statusColumn->addWidget(m_failedText);
    m_retry = pageButton(QStringLiteral("重试失败部分"), QStringLiteral("contact_friends_retry"),
                         OrvatButtonVariant::Outlined, m_status);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        spawn(m_container.read(contactFriendsViewModelProvider.notifier()).retryFailed(), kTag);
    });
    statusColumn->addWidget(m_retry);
    m_continue = pageButton(QString(), QStringLiteral("contact_friends_continue"),
                            OrvatButtonVariant::Outlined, m_status);
    connect(m_continue, &QPushButton::clicked, this, [this] {
        spawn(m_container.read(contactFriendsViewModelProvider.notifier()).continueMatching(),
              kTag);
    });
    statusColumn->addWidget(m_continue);
    content->addWidget(m_status);

    m_empty = note(QStringLiteral("contact_friends_empty"), column, OrvatTextStyles::bodyMedium);
    m_empty->setText(QStringLiteral("暂未找到可添加的通讯录好友"));
    m_empty->setAlignment(Qt::AlignCenter);
    content->addWidget(m_empty);

    m_results = new QWidget(column);
    m_results->setObjectName(QStringLiteral("contact_friends_results"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(0);
    content->addWidget(m_results);

    QWidget *footer = outlinedCard(QStringLiteral("contact_friends_footer"), column);
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 4, 0, 12);
    footerColumn->setSpacing(8);
    footerColumn->addWidget(new ContactDiscoverySetting(footer));
    m_clear = pageButton(QStringLiteral("清除本次结果"), QStringLiteral("contact_friends_clear"),
                         OrvatButtonVariant::Text, footer);
    connect(m_clear, &QPushButton::clicked, this,
            [this] { m_container.read(contactFriendsViewModelProvider.notifier()).clear(); });
    footerColumn->addWidget(m_clear);
    m_settings =
        pageButton(QStringLiteral("系统权限设置"), QStringLiteral("contact_friends_settings"),
                   OrvatButtonVariant::Text, footer);
    // Does not pass the page on: the task needs only the container, so it can finish after the
    // page is closed.
    connect(m_settings, &QPushButton::clicked, this,
            [this] { spawn(openSettings(&m_container), kTag); });
    footerColumn->addWidget(m_settings);
    content->addWidget(footer);
    content->addStretch(1);

    QScrollArea *scroll = centredColumnScroll(column, QStringLiteral("contact_friends_scroll"));
    auto *scaffold =
        new MineDetailScaffold(QStringLiteral("通讯录好友"), scroll, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Back after a pause: what was read then may no longer hold.
    if (AppLifecycle *lifecycle = m_container.read(appLifecycleProvider)) {
        // Paused followed by Resumed clears the results. A Resumed without a Paused before it, or
        // any other state, leaves them alone. Using the page as context object ends the connection
        // with the page.
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::Paused) {
                m_paused = true;
            } else if (state == AppLifecycleState::Resumed && m_paused) {
                m_paused = false;
                m_container.read(contactFriendsViewModelProvider.notifier()).clear();
            }
        });
    }
    // Subscribed only after all widgets exist, because refresh() uses them without null checks.
    // The listener captures this, so the subscription is a member and goes with the page.
    m_stateSubscription = m_container.listen(contactFriendsViewModelProvider,
                                             [this](const ContactFriendsState &) { refresh(); });
    // Draws the current state once, filling the labels that were created empty and hiding what
    // does not apply yet.
    refresh();
}

QString ContactFriendsPage::statusText() const
{
    // isVisibleTo(this) asks whether the panel would show if the page did, so the answer is right
    // even before the page itself is on screen.
    return m_status && m_status->isVisibleTo(this) ? m_progressText->text() : QString();
}

QStringList ContactFriendsPage::notices() const
{
    QStringList shown;
    // A label inside the hidden status panel counts as hidden, even when its own flag says
    // visible. The null check covers the unsupported layout, where none of these labels exist.
    for (QLabel *label : {m_progressText, m_error, m_permission, m_failedText, m_empty}) {
        if (label && label->isVisibleTo(this))
            shown << label->text();
    }
    return shown;
}

QStringList ContactFriendsPage::groupHeaders() const
{
    QStringList texts;
    for (QLabel *header : m_headers)
        texts << header->text();
    return texts;
}

// The flag is not part of the view model's state, so changing it does not wake the listener and
// refresh() has to be called here.
void ContactFriendsPage::setScanning(bool scanning)
{
    m_scanning = scanning;
    refresh();
}

void ContactFriendsPage::scan()
{
    // The scanning flag covers the legal, permission and consent steps, while busy covers work in
    // the view model, including a retry or continued run. Either one turns a second start away.
    if (!m_available || m_scanning || m_container.read(contactFriendsViewModelProvider).busy)
        return;
    // Set before the task is spawned, so a second click during the first wait already finds it.
    setScanning(true);
    spawn(runScan(QPointer<ContactFriendsPage>(this), &m_container), kTag);
}

// Static, with a guarded page pointer, because the page can be destroyed during any of the waits.
// The container is a plain pointer and must outlive the task.
QCoro::Task<> ContactFriendsPage::runScan(QPointer<ContactFriendsPage> page,
                                          ProviderContainer *container)
{
    try {
        const bool accepted =
            co_await ensureRemoteLegalScope(page, QStringLiteral("contact_match"));
        // This return skips the reset at the end, so the flag is cleared here. Otherwise the scan
        // button would stay disabled.
        if (!page || !accepted) {
            if (page)
                page->setScanning(false);
            co_return;
        }
        // The shared pointer in the coroutine frame keeps the service alive across the waits
        // below.
        const std::shared_ptr<FriendContactService> contacts =
            container->read(friendContactServiceProvider);
        const FriendContactPermissionState permission = co_await contacts->permissionState();
        if (!page)
            co_return;
        // Leads at most to the system settings and never on to a scan. After changing the
        // permission the user has to press the button again.
        if (permission == FriendContactPermissionState::permanentlyDenied) {
            const bool open = co_await ask(
                page.data(), QStringLiteral("需要通讯录权限"),
                QStringLiteral(
                    "你可以前往系统设置允许访问联系人，也可以返回使用 Sorv 号或手机号搜索。"),
                QStringLiteral("暂不开启"), QStringLiteral("前往设置"));
            if (open)
                co_await contacts->openSettings();
        } else if (permission == FriendContactPermissionState::restricted) {
            OrvatToast::show(page, QStringLiteral("通讯录访问受系统限制，仍可使用搜索添加好友"));
        } else {
            // Every remaining permission state comes here, not just granted. The view model's scan
            // starts only after an explicit yes.
            const bool agreed = co_await ask(
                page.data(), QStringLiteral("查找通讯录好友"),
                QStringLiteral(
                    "经你同意后，Sorv 会读取允许访问的联系人姓名和电话号码，将规范化手机号"
                    "临时上传进行匹配。姓名仅在本机展示，不上传；拒绝不影响搜索和基础聊"
                    "天，也不会自动添加好友。"),
                QStringLiteral("取消"), QStringLiteral("同意并查找"));
            // The page is checked again because it may have closed while the question was open. In
            // that case even a yes starts nothing.
            if (page && agreed)
                co_await container->read(contactFriendsViewModelProvider.notifier()).scan();
        }
    } catch (...) {
        // Catches failures from any step above, the scan included. Control then goes on to the
        // reset below, so the button becomes usable again after an error.
        if (page)
            OrvatToast::show(page, QStringLiteral("读取通讯录失败，请稍后重试"));
    }
    if (page)
        page->setScanning(false);
}

QCoro::Task<> ContactFriendsPage::openSettings(ProviderContainer *container)
{
    co_await container->read(friendContactServiceProvider)->openSettings();
}

// Brings all matching widgets in line with the view model and the scanning flag. It can be called
// at any time after buildMatching() has created them, and calling it twice with the same state
// changes nothing.
void ContactFriendsPage::refresh()
{
    const ContactFriendsState &state = m_container.read(contactFriendsViewModelProvider);
    const bool busy = m_scanning || state.busy;
    m_scan->setText(busy            ? QStringLiteral("正在匹配…")
                    : state.hasRead ? QStringLiteral("重新匹配")
                                    : QStringLiteral("查找通讯录好友"));
    // The accessible name is set along with the text, as the label changes between three wordings.
    m_scan->setAccessibleName(m_scan->text());
    m_scan->setEnabled(!busy);

    // Looks at state.busy and not at the combined flag. During the consent question of a first
    // scan the button is already disabled, but the panel stays hidden because nothing has been
    // read.
    m_status->setVisible(state.hasRead || state.busy);
    // With 40 numbers processed, 120 read and 3 matches this reads "已完成 40/120 个号码，找到 3 位好友".
    m_progressText->setText(QStringLiteral("已完成 %1/%2 个号码，找到 %3 位好友")
                                .arg(state.processedCount)
                                .arg(state.readCount)
                                .arg(state.matches.size()));
    m_progress->setVisible(state.busy);
    m_error->setText(state.errorMessage.value_or(QString()));
    m_error->setVisible(state.errorMessage.has_value());
    // An unset permission means there is nothing to report yet, so the line shows only for a known
    // state other than granted.
    m_permission->setVisible(state.permissionState &&
                             *state.permissionState != FriendContactPermissionState::granted);
    m_failedText->setVisible(state.failedBatchCount > 0);
    m_retry->setVisible(state.failedBatchCount > 0);
    m_retry->setEnabled(!busy);
    m_continue->setText(QStringLiteral("继续匹配剩余 %1 个号码").arg(state.remainingCount));
    m_continue->setAccessibleName(m_continue->text());
    m_continue->setVisible(state.remainingCount > 0);
    m_continue->setEnabled(!busy);

    // Claims that nobody was found only after a read with granted permission, while nothing runs
    // and no batch has failed. A failed batch could still hold a match, so the retry line shows
    // instead.
    m_empty->setVisible(state.hasRead &&
                        state.permissionState == FriendContactPermissionState::granted && !busy &&
                        state.matches.isEmpty() && state.failedBatchCount == 0);
    m_clear->setVisible(state.hasRead);
    m_clear->setEnabled(!busy);
    m_settings->setEnabled(!busy);
    rebuildResults();
}

// Sorts the matches into the three groups, compares the result with the tiles on screen, and
// replaces all headers and tiles if they differ.
void ContactFriendsPage::rebuildResults()
{
    const ContactFriendsState &state = m_container.read(contactFriendsViewModelProvider);
    Group groups[] = {{QStringLiteral("可添加"), {}},
                      {QStringLiteral("申请中"), {}},
                      {QStringLiteral("已是好友"), {}}};
    for (const ContactFriendMatch &match : state.matches)
        groups[groupOf(match.candidate.relationshipState)].matches.append(match);

    // Rebuilt only when what they show changed: a tile keeps its focus otherwise.
    QList<ContactFriendMatch> shown;
    // Flattened in group order, the same order in which tiles are appended below, so position i in
    // both lists can be compared directly.
    for (const Group &group : groups)
        shown += group.matches;
    // No tiles and no matches count as the same, so an empty state costs nothing. If tiles A and B
    // are both addable and A becomes pending, the new order is B, A; the first comparison fails
    // and the list is rebuilt.
    bool same = m_tiles.size() == shown.size();
    for (qsizetype i = 0; same && i < shown.size(); ++i)
        same = m_tiles.at(i)->candidate() == shown.at(i).candidate &&
               m_tiles.at(i)->maskedPhoneText() == shown.at(i).maskedPhone;
    if (same)
        return;

    // takeAt() hands over the layout item but not its widget, so both need disposing of.
    while (QLayoutItem *item = m_resultsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion is deferred because a signal from one of these tiles may have led here and
            // still be on the stack. Until then the widget remains a child of m_results, so it is
            // hidden at once.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Both lists hold plain pointers to the widgets just scheduled for deletion, so they are
    // emptied before new entries go in.
    m_tiles.clear();
    m_headers.clear();
    for (const Group &group : groups) {
        if (group.matches.isEmpty())
            continue;
        QLabel *header =
            orvatTextLabel(group.name + QStringLiteral("（%1）").arg(group.matches.size()),
                           OrvatTextStyles::bodySmall.withWeight(600), m_results);
        header->setObjectName(QStringLiteral("contact_friends_group"));
        header->setContentsMargins(16, 12, 16, 4);
        m_resultsLayout->addWidget(header);
        m_headers.append(header);
        for (const ContactFriendMatch &match : group.matches) {
            // All tiles share the page's one actions object, which is why the connections made in
            // buildMatching() cover each new tile without further wiring.
            auto *tile = new FriendCandidateTile(
                match.candidate, m_actions,
                FriendCandidateContact{match.contactName, match.maskedPhone}, m_results);
            m_resultsLayout->addWidget(tile);
            m_tiles.append(tile);
        }
    }
}

} // namespace orvat
