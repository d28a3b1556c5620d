/*
 * Shows a group's members in a bottom sheet, loads them page by page and hands back the one the
 * user picks. The function at the end builds the content, ties it to its sheet, starts the first
 * load and waits for the sheet to close. Each change in the pager leads to refresh, which adds the
 * new rows and queues a check that may ask for another page. A clicked row and an ended session
 * both leave through finish, which acts once.
 */
#include "chat_group_all_members_sheet.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/accessible_button.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kAvatar = 40;

} // namespace

// A role other than owner or admin, including an empty or unknown one, is shown as an ordinary
// member.
QString ChatGroupAllMembersRow::roleLabel(const QString &role)
{
    if (role == QLatin1String("owner"))
        return QStringLiteral("群主");
    if (role == QLatin1String("admin"))
        return QStringLiteral("群管理员");
    return QStringLiteral("群成员");
}

ChatGroupAllMembersRow::ChatGroupAllMembersRow(const ChatGroupMember &member, const QString &name,
                                               QWidget *parent)
    : QAbstractButton(parent)
    , m_member(member)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("chat_group_all_member_%1").arg(member.userId));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The button's own text is not painted, since paintEvent draws only the pressed and focus
    // states; the label below shows the name.
    setText(name);
    setAccessibleName(QStringLiteral("查看") + name + QStringLiteral("的个人主页"));
    setAccessibleDescription(roleLabel(member.role));
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    auto *avatar = new FriendAvatar(kAvatar, this);
    avatar->setObjectName(QStringLiteral("chat_group_all_member_avatar_%1").arg(member.userId));
    avatar->set(member.avatarUrl, name);
    // The avatar and both labels let mouse events through, so a click on them reaches the button
    // underneath.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    auto *label = new OrvatLabel(this);
    label->setFont(OrvatTextStyles::bodyLarge.font());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setMinimumWidth(0);
    // A long name gives way instead of pushing the role off the row; the tooltip still holds it in
    // full.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setText(name);
    label->setToolTip(name);
    row->addWidget(label, 1);
    auto *role = new OrvatLabel(roleLabel(member.role), this);
    role->setFont(orvatFont(13, 500));
    role->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The theme's style sheet would override a palette.
    const QColor roleColor =
        member.role == QLatin1String("owner") || member.role == QLatin1String("admin")
            ? OrvatColors::brand
            : OrvatColors::secondaryText;
    role->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor.name()));
    row->addWidget(role);
}

void ChatGroupAllMembersRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isDown())
        painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::text, 0.06));
    if (hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

ChatGroupAllMembersSheet::ChatGroupAllMembersSheet(ProviderContainer &container, qint64 groupId,
                                                   qint64 memberCount, NameOf nameOf,
                                                   int windowHeight, QWidget *parent)
    : QWidget(parent)
    , m_nameOf(std::move(nameOf))
    , m_height(windowHeight)
    , m_pager(new ChatGroupAllMembers(container, groupId, this))
{
    setObjectName(QStringLiteral("chat_group_all_members_sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    m_title = new OrvatLabel(QStringLiteral("群成员 (%1)").arg(memberCount), this);
    m_title->setObjectName(QStringLiteral("chat_group_all_members_title"));
    m_title->setFont(OrvatTextStyles::titleMedium.font());
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("chat_group_all_members_list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("chat_group_all_members_body"));
    body->setStyleSheet(QStringLiteral("#chat_group_all_members_body { background: %1; }")
                            .arg(OrvatColors::surface.name()));
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, 0, 12);
    m_list->setSpacing(0);
    m_more = new QPushButton(QStringLiteral("加载更多"), body);
    m_more->setObjectName(QStringLiteral("chat_group_all_members_more"));
    OrvatTheme::applyButtonVariant(m_more, OrvatButtonVariant::Text);
    connect(m_more, &QPushButton::clicked, this, &ChatGroupAllMembersSheet::loadMore);
    m_retry = new QPushButton(QStringLiteral("加载失败，点击重试"), body);
    m_retry->setObjectName(QStringLiteral("chat_group_all_members_retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Text);
    connect(m_retry, &QPushButton::clicked, this, &ChatGroupAllMembersSheet::loadMore);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 24, body);
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    // Rows are inserted ahead of this stretch, so a member's index in the pager is also its index
    // in the layout. The stretch keeps the buttons and the spinner at the bottom when the list is
    // short.
    m_list->addStretch(1);
    m_list->addWidget(m_more, 0, Qt::AlignHCenter);
    m_list->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_list->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    // Scrolling changes the value, while added rows or a resized sheet change the range. Either
    // can bring the end of the list close, so both run the same check.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ChatGroupAllMembersSheet::maybeLoadMore);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &ChatGroupAllMembersSheet::maybeLoadMore);
    connect(m_pager, &ChatGroupAllMembers::changed, this, &ChatGroupAllMembersSheet::refresh);
    connect(m_pager, &ChatGroupAllMembers::sessionEnded, this, [this] { finish(std::nullopt); });
    // Nothing has been loaded yet; this call sets which of the two buttons and the spinner are
    // visible at first.
    refresh();
}

// The height is a share of the window height taken when the sheet was opened, held between the two
// limits, so resizing the window later does not change this hint.
QSize ChatGroupAllMembersSheet::sizeHint() const
{
    const qreal share = std::clamp(heightShare, minHeightShare, maxHeightShare);
    return {OrvatBottomSheet::maxWidth, int(m_height * share)};
}

// Must be called before finish can run: without a sheet, finish still emits its signal but has
// nothing to close.
void ChatGroupAllMembersSheet::setSheet(OrvatBottomSheet *sheet)
{
    m_sheet = sheet;
}

void ChatGroupAllMembersSheet::start()
{
    loadMore();
}

// Shared by the first load, both buttons and the scroll check. The task is not awaited here; its
// outcome comes back through the pager's signals.
void ChatGroupAllMembersSheet::loadMore()
{
    spawn(m_pager->loadMore(), QStringLiteral("chat_group_settings.all_members"));
}

// The automatic way to the next page. It stops after a failure, otherwise refresh would queue this
// check again and a failing request could repeat without end; the retry button calls loadMore
// directly and so gets past this guard.
void ChatGroupAllMembersSheet::maybeLoadMore()
{
    if (m_finished || m_pager->loading() || m_pager->failed() || !m_pager->hasMore())
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // The pixels left below the view: with a maximum of 900 and a value of 700, 200 remain. When
    // all rows fit, both are 0 and so is the distance, which lets a short list keep filling.
    if (bar->maximum() - bar->value() <= loadAhead)
        loadMore();
}

// Adds only what is missing: with 20 rows and 35 members it builds rows 20 to 34. This relies on
// the pager appending at the end, since rows already shown are neither updated nor removed. The
// check queued at the end runs from the event loop rather than inside this call.
void ChatGroupAllMembersSheet::refresh()
{
    const QList<ChatGroupMember> &members = m_pager->members();
    for (qsizetype i = m_rows.size(); i < members.size(); ++i) {
        // Copied because the click handler keeps it, so the row does not depend on the pager's
        // list, whose storage may move as it grows.
        const ChatGroupMember member = members[i];
        auto *row = new ChatGroupAllMembersRow(
            member, m_nameOf ? m_nameOf(member) : member.nickname, m_scroll->widget());
        connect(row, &QAbstractButton::clicked, this, [this, member] { finish(member); });
        m_list->insertWidget(int(i), row);
        m_rows.append(row);
    }
    const bool loading = m_pager->loading();
    const bool failed = m_pager->failed();
    // At most one of the three shows: the spinner while loading, the retry button after a failure,
    // or the load button while more pages remain. When all members are loaded, none does.
    m_spinner->setVisible(loading);
    m_retry->setVisible(!loading && failed);
    m_more->setVisible(!loading && !failed && m_pager->hasMore());
    // A page that does not fill the list asks for the next one.
    QTimer::singleShot(0, this, &ChatGroupAllMembersSheet::maybeLoadMore);
}

void ChatGroupAllMembersSheet::finish(std::optional<ChatGroupMember> member)
{
    if (m_finished)
        return;
    // Set before the signal goes out, so a slot that leads back here, or a second click while the
    // sheet closes, finds the work done and cannot send another answer.
    m_finished = true;
    emit finished(member);
    if (m_sheet)
        m_sheet->close(member ? std::any(*member) : std::any());
}

// Gives the chosen member, or nullopt when the sheet closes without one.
QCoro::Task<std::optional<ChatGroupMember>>
showChatGroupAllMembersSheet(QWidget *context, ProviderContainer *container, qint64 groupId,
                             qint64 memberCount, ChatGroupAllMembersSheet::NameOf nameOf)
{
    // With no context widget there is no window to measure, so 820 stands in as its height.
    const int height = context && context->window() ? context->window()->height() : 820;
    auto *content =
        new ChatGroupAllMembersSheet(*container, groupId, memberCount, std::move(nameOf), height);
    auto *sheet = new OrvatBottomSheet(content);
    sheet->setObjectName(QStringLiteral("chat_group_all_members_bottom_sheet"));
    sheet->setMaxHeightFraction(ChatGroupAllMembersSheet::maxHeightShare);
    // Linked before start(), so that a session ending during the first load can already close the
    // sheet.
    content->setSheet(sheet);
    content->start();
    auto showing = showOrvatBottomSheet(context, sheet);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null instead of throwing when the answer is empty or
    // holds another type, so closing without a choice falls through to nullopt.
    if (const auto *member = std::any_cast<ChatGroupMember>(&answer))
        co_return *member;
    co_return std::nullopt;
}

} // namespace orvat
