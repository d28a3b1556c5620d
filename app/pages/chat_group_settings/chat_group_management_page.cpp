/*
 * Shows a group's removable members as a searchable, checkable list with a button that removes the
 * selected ones. Clicks and search text go to ChatGroupManagementState, which holds the data; its
 * changed signal, like session and display name changes, leads to render, which derives the view
 * from the state again. The state asks its questions through a callback that opens a dialog here.
 * Rows are kept between renders by user id, so a render changes existing widgets where it can.
 */
#include "chat_group_management_page.h"

#include "app/components/chat_group/invite_candidate_row.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/chat_group_settings/chat_group_management_state.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.chat_group.management");

QCoro::Task<std::any> showQuestion(QPointer<QWidget> context, ChatGroupSettingsQuestion question)
{
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(question.title, question.text);
    // ask looks for a bool in the dialog's result, so these values must stay bool: an int 1 would
    // not match the type and would count as a refusal.
    dialog->addAction(question.cancelText, false);
    dialog->addAction(question.confirmText, true);
    if (question.destructive)
        dialog->setTone(OrvatDialogTone::Destructive);
    auto showing = showOrvatDialog(context, dialog);
    co_return co_await std::move(showing);
}

// Gives true only when the guarded modal ran and its result holds a true bool. No answer, an empty
// result because the context is gone, and a plain false all count as no, so an unclear outcome
// never confirms a removal.
QCoro::Task<bool> ask(QPointer<QWidget> context, ChatGroupSettingsQuestion question)
{
    GuardedNavigation::Action action = [context, question] {
        return showQuestion(context, question);
    };
    auto asking = GuardedNavigation::runGuardedModal(context, action);
    const std::optional<std::any> answer = co_await std::move(asking);
    // The pointer form of any_cast returns null on a type mismatch, where the reference form would
    // throw.
    const bool *confirmed = answer ? std::any_cast<bool>(&*answer) : nullptr;
    co_return (confirmed && *confirmed);
}

// Drops the closing value, since callers of open only wait for the page to close.
QCoro::Task<> closed(QCoro::Task<std::any> closing)
{
    co_await std::move(closing);
}

} // namespace

ChatGroupManagementPage::ChatGroupManagementPage(ProviderContainer &container, qint64 groupId,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new ChatGroupManagementState(container, groupId, this))
{
    setObjectName(QStringLiteral("chat_group_management_page"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(background);

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("群管理"), this);
    m_appBar->backButton()->setAccessibleName(QStringLiteral("返回"));
    m_appBar->backButton()->setToolTip(QStringLiteral("返回"));
    m_refresh = new OrvatAppBarTextAction(QStringLiteral("刷新成员"));
    m_refresh->setObjectName(QStringLiteral("group_management_refresh"));
    m_appBar->addTrailingWidget(m_refresh);

    // Not current, loading, or no rights: one centred line (or a spinner).
    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    // The stretches above and below keep the spinner or the message vertically centred; render
    // shows exactly one of the two.
    bodyLayout->addStretch(1);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 24, m_body);
    bodyLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_bodyMessage = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium, m_body);
    m_bodyMessage->setObjectName(QStringLiteral("group_management_message"));
    m_bodyMessage->setAlignment(Qt::AlignCenter);
    bodyLayout->addWidget(m_bodyMessage);
    bodyLayout->addStretch(1);

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *field = new OrvatInputField(
        orvatInputDecoration(QStringLiteral("搜索群成员"), {}, OrvatInputKind::Search));
    m_search = field->lineEdit();
    m_search->setObjectName(QStringLiteral("group_management_search"));
    m_search->setAccessibleName(QStringLiteral("搜索群成员"));
    // The limit comes from the state, so the field and the search logic agree on the longest text.
    m_search->setMaxLength(ChatGroupManagementState::searchMaxCharacters);
    auto *top = new QWidget(m_content);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(16, 12, 16, 8);
    topLayout->setSpacing(8);
    topLayout->addWidget(field);
    m_hint = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, top);
    m_hint->setObjectName(QStringLiteral("group_management_hint"));
    topLayout->addWidget(m_hint);
    m_minimum =
        orvatTextLabel(QString(), OrvatTextStyles::bodySmall.withColor(OrvatColors::error), top);
    m_minimum->setObjectName(QStringLiteral("group_management_minimum"));
    // This text is fixed here; render only switches the label's visibility.
    m_minimum->setText(QStringLiteral("群聊至少保留 3 人，当前不能移出成员"));
    topLayout->addWidget(m_minimum);
    m_notice =
        orvatTextLabel(QString(), OrvatTextStyles::bodySmall.withColor(OrvatColors::text), top);
    m_notice->setObjectName(QStringLiteral("group_management_notice"));
    topLayout->addWidget(m_notice);
    column->addWidget(top);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("group_management_list"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the list follow the viewport's width and grow as rows are added; otherwise it would
    // keep its own size.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 12);
    listLayout->setSpacing(0);
    m_message = orvatTextLabel(
        QString(), OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText), list);
    m_message->setObjectName(QStringLiteral("group_management_list_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setContentsMargins(16, 24, 16, 8);
    listLayout->addWidget(m_message);
    m_retry = new QPushButton(QStringLiteral("重试"), list);
    m_retry->setObjectName(QStringLiteral("group_management_retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Outlined);
    listLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    // The rows get a box of their own so that render can empty this layout without touching the
    // message, the retry button or the load button around it.
    m_rowsBox = new QWidget(list);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    listLayout->addWidget(m_rowsBox);
    m_loadMore = new QPushButton(list);
    m_loadMore->setObjectName(QStringLiteral("group_management_load_more"));
    OrvatTheme::applyButtonVariant(m_loadMore, OrvatButtonVariant::Outlined);
    listLayout->addSpacing(8);
    listLayout->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    // Takes up the spare height, so a short list stays at the top.
    listLayout->addStretch(1);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll, 1);

    m_bottom = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(m_bottom);
    bottomLayout->setContentsMargins(16, 8, 16, 16);
    m_remove = new QPushButton(m_bottom);
    m_remove->setObjectName(QStringLiteral("group_management_remove"));
    m_remove->setMinimumHeight(44);
    OrvatTheme::applyButtonVariant(m_remove, OrvatButtonVariant::Filled);
    bottomLayout->addWidget(m_remove);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    // Body and content have the same stretch, but render shows only one of them, and that one
    // fills the space between the bars.
    layout->addWidget(m_body, 1);
    layout->addWidget(m_content, 1);
    layout->addWidget(m_bottom);

    // The state stores the two callbacks below, so they hold the page weakly.
    const QPointer<QWidget> self(this);
    m_state->setAsk([self](ChatGroupSettingsQuestion question) { return ask(self, question); });
    // Uses the same lookup as the rows in render, so the state's texts and the list name a member
    // alike.
    m_state->setNameOf([self](const ChatGroupMember &member) {
        return userName(self, member.nickname,
                        UserNameQuery{.userId = QString::number(member.userId)});
    });
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &ChatGroupManagementPage::leave);
    // The button's enabled flag is only as fresh as the last render, so the state is asked again
    // before loading.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (m_state->canRefresh())
            spawn(m_state->load(), kTag);
    });
    connect(m_retry, &QPushButton::clicked, this, [this] { spawn(m_state->load(), kTag); });
    connect(m_loadMore, &QPushButton::clicked, this, [this] { spawn(m_state->loadMore(), kTag); });
    connect(m_remove, &QPushButton::clicked, this,
            [this] { spawn(m_state->removeSelected(), kTag); });
    connect(m_search, &QLineEdit::textChanged, m_state, &ChatGroupManagementState::setSearchText);
    connect(m_state, &ChatGroupManagementState::changed, this, &ChatGroupManagementPage::render);
    if (UserDisplayNameData *names = userDisplayNameData(this))
        connect(names, &UserDisplayNameData::changed, this, &ChatGroupManagementPage::render);
    // Both handlers ignore the value they receive: render reads what it needs from the state.
    m_listeners.push_back(
        container.listen(sessionIdentityProvider, [this](const SessionIdentity &) { render(); }));
    m_listeners.push_back(
        container.listen(sessionTerminationBarrierProvider, [this](const bool &) { render(); }));

    // The first render shows the initial state without waiting for a signal. start comes last,
    // when the callbacks and connections are in place, so a change reported while starting is not
    // missed.
    render();
    m_state->start();
}

ChatGroupManagementPage::~ChatGroupManagementPage() = default;

// The returned task ends when the pushed page closes. Without a context or a provider scope no
// page is created, but the caller still gets a task to wait for.
QCoro::Task<> ChatGroupManagementPage::open(QWidget *context, qint64 groupId)
{
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    if (!container)
        return closed(pushPageForResult(nullptr, nullptr));
    // The page decides when back may close it.
    return closed(pushPageForResult(context, new ChatGroupManagementPage(*container, groupId),
                                    PushedPageBack::Refused));
}

QAbstractButton *ChatGroupManagementPage::refreshButton() const
{
    return m_refresh;
}

// Reads the rows from the layout because that holds the display order; m_rows is a hash and has
// none.
QList<InviteCandidateRow *> ChatGroupManagementPage::rows() const
{
    QList<InviteCandidateRow *> shown;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto *row = qobject_cast<InviteCandidateRow *>(m_rowsLayout->itemAt(i)->widget()))
            shown.append(row);
    }
    return shown;
}

// Gives the message currently on display: the centred one while the body replaces the content,
// otherwise the one in the list. It is empty while the spinner runs. isVisibleTo makes this work
// before the page itself is on screen.
QString ChatGroupManagementPage::messageText() const
{
    if (m_body->isVisibleTo(this))
        return m_bodyMessage->isVisibleTo(this) ? m_bodyMessage->text() : QString();
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

QString ChatGroupManagementPage::noticeText() const
{
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

// The back button, Escape and the Back key all come through here, so one canLeave check covers
// them.
void ChatGroupManagementPage::leave()
{
    if (m_state->canLeave())
        closePushedPage(this);
}

void ChatGroupManagementPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Back)) {
        leave();
        // The key is accepted even when leave refuses, so that it does not travel on to a parent
        // widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Derives the page from the state and can be called at any time after construction, repeatedly
// too. The order matters: it first chooses between body and content, then fills the content only
// for a viewer who may manage.
void ChatGroupManagementPage::render()
{
    const ChatGroupManagementState &state = *m_state;
    const bool current = state.isCurrent();
    const bool managing = current && state.canManage();
    // True only while no detail has arrived yet. A reload with the detail already present does not
    // bring the spinner back, so the list can stay on screen.
    const bool firstLoading = current && state.loading() && !state.detail();

    m_appBar->backButton()->setEnabled(state.canLeave());
    m_refresh->setEnabled(state.canRefresh());

    m_body->setVisible(!managing);
    m_content->setVisible(managing);
    m_bottom->setVisible(managing);
    m_spinner->setVisible(firstLoading);
    m_bodyMessage->setVisible(!firstLoading);
    if (!current)
        m_bodyMessage->setText(QStringLiteral("登录状态已变化，请返回重试"));
    else if (!firstLoading)
        m_bodyMessage->setText(QStringLiteral("仅群主和管理员可管理群成员"));
    // Everything after this return reads a loaded group: detail() is dereferenced next, which
    // relies on canManage being true only when there is a detail. On the early return the old rows
    // stay in the hidden content.
    if (!managing)
        return;

    const bool owner = state.detail()->viewerRole == QStringLiteral("owner");
    m_hint->setText(owner ? QStringLiteral("选择要移出的成员，支持多选")
                          : QStringLiteral("管理员仅可移出普通成员，支持多选"));
    m_minimum->setVisible(state.atMinimum());
    m_notice->setVisible(state.notice().has_value());
    m_notice->setText(state.notice().value_or(QString()));
    m_search->setEnabled(!state.removing());

    const bool failed = state.error().has_value();
    // An error takes precedence over emptiness, and a running load suppresses the empty text. An
    // empty list with more pages to come asks the user to load on, because removable members may
    // still follow.
    const bool empty = !failed && state.members().isEmpty() && !state.loading();
    m_message->setVisible(failed || empty);
    if (failed)
        m_message->setText(*state.error());
    else if (empty)
        m_message->setText(state.hasMore() ? QStringLiteral("当前页没有可移出的成员，请继续加载")
                                           : QStringLiteral("暂无可移出的成员"));
    m_retry->setVisible(failed);

    // Rows are matched by user id: each one still needed moves from m_rows to kept, and what
    // remains in m_rows is deleted afterwards. With rows 1, 2, 3 and members 2, 4, row 2 is
    // reused, row 4 is created, and rows 1 and 3 go. User ids must be unique within members().
    QHash<qint64, InviteCandidateRow *> kept;
    // takeAt hands over the layout item, not the widget, so this delete leaves the rows alive for
    // reuse.
    while (m_rowsLayout->count() > 0)
        delete m_rowsLayout->takeAt(0);
    if (!failed) {
        for (const ChatGroupMember &member : state.members()) {
            InviteCandidateRow *row = m_rows.take(member.userId);
            if (!row) {
                row = new InviteCandidateRow(member.userId, m_rowsBox);
                row->setObjectName(QStringLiteral("group_management_member_") +
                                   QString::number(member.userId));
                // Connected only when the row is created. Connecting on each render would make one
                // click toggle a reused row several times.
                connect(row, &InviteCandidateRow::toggleRequested, m_state,
                        &ChatGroupManagementState::toggle);
            }
            // Set for reused rows too, because the name, avatar or role may have changed since the
            // last render.
            row->set(userName(this, member.nickname,
                              UserNameQuery{.userId = QString::number(member.userId)}),
                     member.avatarUrl,
                     member.role == QStringLiteral("admin") ? QStringLiteral("群管理员")
                                                            : QStringLiteral("群成员"));
            row->setChecked(state.isSelected(member.userId));
            row->setEnabled(!state.removing());
            // The layout was emptied above, so adding the rows in member order also puts reused
            // ones in their new places.
            m_rowsLayout->addWidget(row);
            // A child created under a parent already on screen starts hidden; this shows it at
            // once.
            row->show();
            kept.insert(member.userId, row);
        }
    }
    // After an error kept is empty, so all the rows are deleted and the next successful render
    // builds them anew.
    qDeleteAll(m_rows);
    m_rows = std::move(kept);

    m_loadMore->setVisible(!failed && state.hasMore());
    m_loadMore->setText(state.loadingMore() ? QStringLiteral("加载中…")
                                            : QStringLiteral("加载更多"));
    m_loadMore->setEnabled(state.canLoadMore());

    // The number is the size of the whole selection, not of the checked rows on screen: two
    // selected members give "移出成员（2）". While a removal runs, the progress text replaces it.
    m_remove->setText(state.removing()
                          ? QStringLiteral("正在处理…")
                          : QStringLiteral("移出成员（%1）").arg(state.selected().size()));
    m_remove->setEnabled(state.canSubmit());
}

} // namespace orvat
