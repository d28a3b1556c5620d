/*
 * Lets the user look up someone by number and add them to the block list. The page holds widgets
 * only, while AddBlockedUserState holds the search, its results and the blocks in progress. Input
 * goes to the state through submit and the joinRequested signal of a row, and each changed signal
 * leads back to refresh, which redraws the page from the state. The state is also given the page
 * as its AddBlockedUserUi.
 */
#include "add_blocked_user_page.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_confirm_dialog.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Also used to compute where the divider starts, so avatar and divider stay aligned when it
// changes.
constexpr int kAvatar = 44;
constexpr int kSearchButton = 40;

// Either sign is enough: a candidate with isFriend false but the relationship state "friend" still
// counts as a friend.
bool isFriend(const FriendCandidate &candidate)
{
    return candidate.isFriend || candidate.relationshipState == QStringLiteral("friend");
}

} // namespace

AddBlockedUserCandidateRow::AddBlockedUserCandidateRow(const FriendCandidate &candidate,
                                                       const QString &displayName, QWidget *parent)
    : QWidget(parent)
    , m_candidate(candidate)
    , m_join(new QPushButton(QStringLiteral("加入"), this))
    , m_detail(nullptr)
    , m_spinner(new OrvatImageSpinner(OrvatColors::surface, 16, m_join))
{
    setObjectName(QStringLiteral("add-blocked-user-candidate"));
    auto *avatar = new FriendAvatar(kAvatar, this);
    avatar->set(candidate.avatarUrl, displayName);
    avatar->setFixedSize(kAvatar, kAvatar);
    auto *name = orvatTextLabel(displayName, OrvatTextStyles::bodyLarge.withPixelSize(15), this);
    name->setObjectName(QStringLiteral("add-blocked-user-name"));
    m_detail = orvatTextLabel(detailText(), OrvatTextStyles::bodySmall, this);
    m_detail->setObjectName(QStringLiteral("add-blocked-user-detail"));
    m_join->setObjectName(QStringLiteral("add-blocked-user-join"));
    // The join buttons of the rows all carry the same label, so the description with the person's
    // name is what tells them apart for a screen reader.
    m_join->setAccessibleDescription(displayName);
    OrvatTheme::applyButtonVariant(m_join, OrvatButtonVariant::Filled);
    m_join->setMinimumWidth(72);
    m_spinner->hide();

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(m_detail);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_join, 0, Qt::AlignVCenter);
    connect(m_join, &QPushButton::clicked, this, [this] { emit joinRequested(m_candidate); });
}

// For a friend the warning that the friendship will end takes the place of the number, so the
// consequence is visible before the button is pressed.
QString AddBlockedUserCandidateRow::detailText() const
{
    if (isFriend(m_candidate))
        return QStringLiteral("当前好友，加入后将解除好友关系");
    return QStringLiteral("Sorv号 ") + m_candidate.platformId();
}

void AddBlockedUserCandidateRow::setDividerAbove(bool shown)
{
    m_dividerAbove = shown;
    update();
}

// The divider begins at 16 + 44 + 12 = 72, the left edge of the texts: margin, avatar and spacing
// of the row layout, which have to change together with this sum. Its width is the full row width,
// and the part beyond the right edge is clipped.
void AddBlockedUserCandidateRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
    if (m_dividerAbove)
        painter.fillRect(QRect(16 + kAvatar + 12, 0, width(), 1), OrvatColors::outline);
}

// Switches the button between its label and the spinner. Calling it again with the same value
// changes nothing visible, which refresh relies on when it updates the rows.
void AddBlockedUserCandidateRow::setBlocking(bool blocking)
{
    m_join->setEnabled(!blocking);
    m_join->setText(blocking ? QString() : QStringLiteral("加入"));
    // The spinner takes the label's place; the name keeps the button findable.
    m_join->setAccessibleName(QStringLiteral("加入"));
    m_spinner->setVisible(blocking);
    // Centred for the size the button has at this call: a button of 72 by 36 puts the spinner of
    // 16 at 28, 10.
    const QSize size = m_join->size();
    m_spinner->move((size.width() - 16) / 2, (size.height() - 16) / 2);
}

AddBlockedUserPage::AddBlockedUserPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_field(new OrvatInputField(
          orvatInputDecoration(QStringLiteral("输入Sorv号/手机号"), {}, OrvatInputKind::Search)))
    , m_submit(new QPushButton)
    , m_submitSpinner(new OrvatImageSpinner(OrvatColors::brand, 18, m_submit))
    , m_resultsSpinner(new OrvatImageSpinner(OrvatColors::brand, 24))
    , m_status(nullptr)
    , m_results(new QVBoxLayout)
{
    setObjectName(QStringLiteral("add_blocked_user_page"));
    // The state works with a reference to this page, so it must not act on it once the page is
    // being destroyed, which is why the destructor disposes it.
    m_state = std::make_unique<AddBlockedUserState>(container, static_cast<AddBlockedUserUi &>(*this));

    QLineEdit *edit = m_field->lineEdit();
    edit->setObjectName(QStringLiteral("add_blocked_user_input"));
    edit->setMaxLength(AddBlockedUserState::maxKeywordLength);
    m_submit->setObjectName(QStringLiteral("add_blocked_user_search"));
    m_submit->setIcon(orvatGlyphIcon(OrvatGlyph::Search, OrvatColors::brand));
    m_submit->setIconSize(QSize(20, 20));
    m_submit->setFixedSize(kSearchButton, kSearchButton);
    m_submit->setToolTip(QStringLiteral("搜索"));
    m_submit->setAccessibleName(QStringLiteral("搜索"));
    OrvatTheme::applyButtonVariant(m_submit, OrvatButtonVariant::Text);
    // The button has a fixed size, so one placement is enough: (40 - 18) / 2 puts the spinner at
    // 11, 11.
    m_submitSpinner->move((kSearchButton - 18) / 2, (kSearchButton - 18) / 2);
    m_submitSpinner->hide();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QWidget(body);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 8);
    searchLayout->setSpacing(8);
    searchLayout->addWidget(m_field, 1);
    searchLayout->addWidget(m_submit, 0, Qt::AlignTop);
    column->addWidget(searchRow);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("add_blocked_user_scroll"));
    // The content takes the width of the viewport, which gives the wrapping status text a width to
    // wrap at.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("add_blocked_user_content"));
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 8, 0, 16);
    sections->setSpacing(0);
    auto *heading =
        orvatTextLabel(QStringLiteral("搜索结果"), OrvatTextStyles::bodySmall.withWeight(600), content);
    heading->setContentsMargins(16, 0, 16, 8);
    sections->addWidget(heading);
    m_results->setSpacing(0);
    // The result rows live in a layout of their own, so refresh can add and delete them without
    // disturbing the heading, spinner and status around them.
    sections->addLayout(m_results);
    m_resultsSpinner->setAccessibleName(QStringLiteral("搜索中"));
    sections->addWidget(m_resultsSpinner, 0, Qt::AlignHCenter);
    m_status = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, content);
    m_status->setObjectName(QStringLiteral("add_blocked_user_status"));
    m_status->setContentsMargins(16, 16, 16, 4);
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->setWordWrap(true);
    sections->addWidget(m_status);
    sections->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("添加黑名单"), body, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(edit, &QLineEdit::returnPressed, this, &AddBlockedUserPage::submit);
    connect(m_submit, &QPushButton::clicked, this, &AddBlockedUserPage::submit);
    connect(m_state.get(), &AddBlockedUserState::changed, this, &AddBlockedUserPage::refresh);
    // Run once by hand because no changed signal has arrived yet. It shows the opening hint and
    // hides the results spinner, and it needs the widgets created above.
    refresh();
}

AddBlockedUserPage::~AddBlockedUserPage()
{
    // Leaving cancels the search and the blocks still running.
    m_state->dispose();
}

QLineEdit *AddBlockedUserPage::searchEdit() const
{
    return m_field->lineEdit();
}

QString AddBlockedUserPage::messageText() const
{
    return m_field->errorText();
}

// isVisibleTo asks whether the label would show if the page did, so the text is reported even
// while the page itself is not on screen.
QString AddBlockedUserPage::statusText() const
{
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

// Focus leaves the field just when the check finds nothing wrong, so that a refused keyword can be
// corrected at once. The search is called in both cases, and the state's message reaches the field
// through refresh.
void AddBlockedUserPage::submit()
{
    if (AddBlockedUserState::check(searchEdit()->text()).message.isEmpty())
        searchEdit()->clearFocus();
    m_state->search(searchEdit()->text());
}

// Derives what is shown from the state each time instead of tracking single changes, so it may be
// called at any moment after construction.
void AddBlockedUserPage::refresh()
{
    const AddBlockedUserState &state = *m_state;
    m_field->setErrorText(state.message());
    const bool searching = state.searching();
    m_submit->setEnabled(!searching);
    m_submit->setIcon(searching ? QIcon() : orvatGlyphIcon(OrvatGlyph::Search, OrvatColors::brand));
    m_submitSpinner->setVisible(searching);

    const std::optional<QList<FriendCandidate>> &results = state.results();
    // Rows are rebuilt just when the results differ from those last shown. A change that concerns
    // a running block leaves the row widgets in place. No results and an empty list are different
    // values here: the first means there is no answer to show, the second that nobody was found.
    if (results != m_shown) {
        // Deleting a widget also removes it from its layout, so m_results needs no separate
        // cleanup, but m_rows must be cleared before it is read again.
        for (AddBlockedUserCandidateRow *row : std::as_const(m_rows))
            delete row;
        m_rows.clear();
        if (results) {
            bool first = true;
            for (const FriendCandidate &candidate : *results) {
                UserNameQuery query;
                query.userId = QString::number(candidate.id);
                const std::shared_ptr<UserDisplayNameData> names =
                    m_container.read(userDisplayNameDataProvider);
                // The resolved display name is preferred, and the plain nickname serves when no
                // name data is available. Both are trimmed, so a name of nothing but spaces
                // becomes empty and gets the placeholder below.
                QString name = names ? names->names().resolve(candidate.nickname, query).trimmed()
                                     : candidate.nickname.trimmed();
                if (name.isEmpty())
                    name = QStringLiteral("Sorv 用户");
                auto *row = new AddBlockedUserCandidateRow(candidate, name);
                row->setDividerAbove(!first);
                connect(row, &AddBlockedUserCandidateRow::joinRequested, this,
                        [this](const FriendCandidate &c) { m_state->block(c); });
                m_results->addWidget(row);
                // A child added to a parent that is already visible starts out hidden, so the row
                // is shown explicitly.
                row->show();
                m_rows.append(row);
                first = false;
            }
        }
        m_shown = results;
    }
    // Done on each refresh and outside the rebuild, because a block can start or end while the
    // list stays the same.
    for (AddBlockedUserCandidateRow *row : std::as_const(m_rows))
        row->setBlocking(state.isBlocking(row->candidate().id));

    // The hint stands for no search yet, the second text for a search without a match. With rows
    // on screen, or during a search that has no earlier results, the text stays empty and the
    // label is hidden.
    QString status;
    if (!results && !searching)
        status = QStringLiteral("通过完整Sorv号或手机号查找用户");
    else if (results && results->isEmpty())
        status = QStringLiteral("未找到该用户，请确认Sorv号或手机号");
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    // The large spinner appears just when there are no rows to look at. If an earlier search left
    // two rows, a new search shows its progress in the search button alone.
    m_resultsSpinner->setVisible(searching && (!results || results->isEmpty()));
}

// The candidate is left unnamed because the question is worded the same for everyone. The caller
// receives the dialog's own task and awaits the answer from it.
QCoro::Task<bool> AddBlockedUserPage::confirmBlock(FriendCandidate)
{
    return showMineConfirmDialog(
        this, QStringLiteral("加入黑名单？"),
        QStringLiteral("加入后将解除现有好友关系并限制对方向你发送消息；移除黑名单后不会自动恢复好友关系。"),
        QStringLiteral("确认加入"), true);
}

void AddBlockedUserPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

void AddBlockedUserPage::finished()
{
    closePushedPage(this, true);
}

} // namespace orvat
