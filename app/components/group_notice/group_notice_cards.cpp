/*
 * Turns group notice records into finished widgets: a pending application with two answer buttons,
 * a decided application as a row, and a removed member as a card. Free functions first map raw
 * field values to the shown sentences; the widgets then put the same strings into labels and
 * accessible names, so sight and screen reader agree. The application card is reusable: it is
 * built empty, filled by set(), and reports a click only through decided(). The processed row and
 * the removed card take their notice in the constructor and have no setter, so changed data needs
 * a new widget.
 */
#include "group_notice_cards.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kAvatarSize = 44;

// The color goes in through the palette rather than a style sheet. The message and badge labels
// later get sheets that give only background and radius, so their text color is not repeated
// there.
QLabel *textLabel(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

void setText(QLabel *label, const QString &text)
{
    label->setText(text);
}

// "申请加入 <b>group</b>": the accessible name is the plain sentence.
void setJoinLine(QLabel *label, const QString &lead, const QString &groupName)
{
    useBuiltMarkup(label);
    // Both parts are escaped before the tags are added, so only the <b> pair built here acts as
    // markup. A group called "a<b" goes in as "a&lt;b" and is read as typed.
    setText(label, lead.toHtmlEscaped() + QStringLiteral("<b>") + groupName.toHtmlEscaped() +
                       QStringLiteral("</b>"));
    // The accessible name is built from the unescaped strings, so that neither tags nor entities
    // such as &lt; are read aloud.
    label->setAccessibleName(lead + groupName);
}

// Avatar, name and the join line.
QHBoxLayout *identityRow(FriendAvatar *avatar, QLabel *name, QLabel *line, QWidget *trailing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(line);
    // The text column takes all the spare width, which pushes a trailing widget to the right edge.
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    // The row has no parent yet, so the caller must add it to a layout, which then owns it. The
    // widgets in it were created as children of the card or row itself.
    return row;
}

// Cuts the name to 320 pixels as measured by the label's own font, so the font must be set first,
// as textLabel() does. The full name stays reachable as tooltip and accessible name.
void setShownName(QLabel *label, const QString &name)
{
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, 320));
    label->setToolTip(name);
    label->setAccessibleName(name);
}

} // namespace

// Only "member_invite" reads as an invitation; any other source, an empty one included, reads as
// an ordinary application. Both texts end in a space because the group name is appended directly.
QString groupNoticeJoinText(const QString &requestSource)
{
    return requestSource == QLatin1String("member_invite") ? QStringLiteral("受邀加入 ")
                                                           : QStringLiteral("申请加入 ");
}

// Trimming comes before the empty check, so a message of nothing but spaces or line breaks also
// shows as "附言：未填写".
QString groupNoticeMessageText(const QString &applicationMessage)
{
    const QString trimmed = applicationMessage.trimmed();
    return QStringLiteral("附言：") + (trimmed.isEmpty() ? QStringLiteral("未填写") : trimmed);
}

// The match is exact and case-sensitive. A status not listed here, or an empty one, becomes the
// neutral "已处理", so a raw status value does not reach the screen.
QString groupNoticeStatusText(const QString &status)
{
    if (status == QLatin1String("approved"))
        return QStringLiteral("已同意");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("已拒绝");
    if (status == QLatin1String("canceled"))
        return QStringLiteral("已取消");
    return QStringLiteral("已处理");
}

// Unlike the status text, an unknown source is passed through unchanged. An empty source stays
// empty, and GroupNoticeRemovedCard relies on that to hide its badge.
QString groupNoticeLeaveSourceText(const QString &leaveSource)
{
    return leaveSource == QLatin1String("management") ? QStringLiteral("群管理移出") : leaveSource;
}

QString groupNoticeRemovalTimeText(const std::optional<QDateTime> &leftAt,
                                   const std::optional<QDateTime> &occurredAt)
{
    // leftAt wins whenever it is present, even if occurredAt differs; occurredAt is only the
    // fallback. With both missing, the text ends in "时间未知".
    const std::optional<QDateTime> &time = leftAt ? leftAt : occurredAt;
    return QStringLiteral("处理时间：") +
           (time ? time->toLocalTime().toString(QStringLiteral("MM-dd HH:mm"))
                 : QStringLiteral("时间未知"));
}

// The lookup goes by user id, passed as decimal text, with the nickname handed along. The context
// object is the card or row that will show the name.
QString groupNoticeShownName(const QObject *context, qint64 userId, const QString &nickname)
{
    return userName(context, nickname, UserNameQuery{QString::number(userId), {}, {}, false});
}

void showGroupNoticeAvatar(FriendAvatar *avatar, const QString &imageUrl, const QString &name)
{
    const QString trimmed = name.trimmed();
    avatar->set(imageUrl.trimmed(), trimmed.isEmpty() ? QStringLiteral("澄") : trimmed);
    avatar->setAccessibleName(name);
}

// Lays out the widgets without any notice data. The spinner and both buttons share one actions
// row, and none of them is hidden here; set() decides which are shown, so it has to run before the
// card is displayed.
GroupNoticeApplicationCard::GroupNoticeApplicationCard(QWidget *parent)
    : GroupNoticeCard(parent)
    , m_avatar(new FriendAvatar(kAvatarSize, this))
    , m_name(textLabel(OrvatTextStyles::bodyLarge, this))
    , m_line(textLabel(OrvatTextStyles::bodySmall, this))
    , m_message(textLabel(OrvatTextStyles::bodySmall.withColor(OrvatColors::text), this))
    , m_reject(new QPushButton(QStringLiteral("拒绝"), this))
    , m_approve(new QPushButton(QStringLiteral("同意"), this))
    , m_busy(new OrvatImageSpinner(OrvatColors::brand, 20, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addLayout(identityRow(m_avatar, m_name, m_line, nullptr));
    m_message->setWordWrap(true);
    m_message->setContentsMargins(10, 8, 10, 8);
    m_message->setStyleSheet(QStringLiteral("QLabel { background: #F6F5F2; border-radius: 8px; }"));
    column->addWidget(m_message);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // The stretch comes first, so the spinner or the buttons sit at the right edge.
    actions->addStretch(1);
    OrvatTheme::applyButtonVariant(m_reject, OrvatButtonVariant::Outlined);
    OrvatTheme::applyButtonVariant(m_approve, OrvatButtonVariant::Filled);
    m_reject->setAccessibleName(m_reject->text());
    m_approve->setAccessibleName(m_approve->text());
    m_busy->setAccessibleName(QStringLiteral("处理中"));
    m_busy->setFixedSize(24, 24);
    actions->addWidget(m_busy);
    actions->addWidget(m_reject);
    actions->addWidget(m_approve);
    column->addLayout(actions);
    // The strings "reject" and "approve" are the values that listeners of decided() receive. A
    // click does not change the card; the owner switches it to the busy look by calling set() with
    // busy true.
    connect(m_reject, &QPushButton::clicked, this,
            [this] { emit decided(QStringLiteral("reject")); });
    connect(m_approve, &QPushButton::clicked, this,
            [this] { emit decided(QStringLiteral("approve")); });
}

// Overwrites everything that depends on the notice, so the same card can be refreshed or given
// another notice without leftovers of the previous one.
void GroupNoticeApplicationCard::set(const ManagedGroupApplicationNotice &notice, bool busy)
{
    const QString id = QString::number(notice.id);
    // Object names carry the notice id, which keeps several cards on one page apart: for id 7 the
    // approve button is "group_notice_approve_7". They are renewed on each call because the id may
    // have changed.
    setObjectName(QStringLiteral("group_notice_application_") + id);
    m_approve->setObjectName(QStringLiteral("group_notice_approve_") + id);
    m_reject->setObjectName(QStringLiteral("group_notice_reject_") + id);
    const QString name = groupNoticeShownName(this, notice.userId, notice.nickname);
    showGroupNoticeAvatar(m_avatar, notice.avatarUrl, name);
    setShownName(m_name, name);
    const QString join = groupNoticeJoinText(notice.requestSource);
    setJoinLine(m_line, join, notice.chatGroupName);
    const QString message = groupNoticeMessageText(notice.applicationMessage);
    setText(m_message, message);
    m_message->setAccessibleName(message);
    // Exactly one of spinner and button pair is visible. Hiding the buttons while busy also means
    // that a second decision cannot be clicked.
    m_busy->setVisible(busy);
    m_reject->setVisible(!busy);
    m_approve->setVisible(!busy);
    // The whole card reads as one sentence: name, join line with group, then message. The join
    // text already ends in a space, so none is added before the group name.
    setAccessibleName(name + QLatin1Char(' ') + join + notice.chatGroupName + QLatin1Char(' ') +
                      message);
}

// Name, join line and avatar come from the same helpers as in the pending card, so an application
// looks alike before and after its decision; only the status text takes the place of the actions.
GroupNoticeProcessedRow::GroupNoticeProcessedRow(const ManagedGroupApplicationNotice &notice,
                                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("group_notice_processed_") + QString::number(notice.id));
    auto *avatar = new FriendAvatar(kAvatarSize, this);
    auto *name = textLabel(OrvatTextStyles::bodyLarge, this);
    auto *line = textLabel(OrvatTextStyles::bodySmall, this);
    auto *status = textLabel(OrvatTextStyles::bodySmall, this);
    const QString shown = groupNoticeShownName(this, notice.userId, notice.nickname);
    showGroupNoticeAvatar(avatar, notice.avatarUrl, shown);
    setShownName(name, shown);
    const QString join = groupNoticeJoinText(notice.requestSource);
    setJoinLine(line, join, notice.chatGroupName);
    const QString statusText = groupNoticeStatusText(notice.status);
    status->setText(statusText);
    status->setAccessibleName(statusText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    // The status is passed as the trailing widget and so lands at the right edge, vertically
    // centered.
    layout->addLayout(identityRow(avatar, name, line, status));
    setAccessibleName(shown + QLatin1Char(' ') + join + notice.chatGroupName + QLatin1Char(' ') +
                      statusText);
}

// Shows who was removed from which group, the source as a badge and the time on a line below.
GroupNoticeRemovedCard::GroupNoticeRemovedCard(const ManagedGroupRemovalNotice &notice,
                                               QWidget *parent)
    : GroupNoticeCard(parent)
{
    setObjectName(QStringLiteral("group_notice_removed_") + QString::number(notice.id));
    auto *avatar = new FriendAvatar(kAvatarSize, this);
    auto *name = textLabel(OrvatTextStyles::bodyLarge, this);
    auto *line = textLabel(OrvatTextStyles::bodySmall, this);
    const QString shown = groupNoticeShownName(this, notice.userId, notice.nickname);
    showGroupNoticeAvatar(avatar, notice.avatarUrl, shown);
    setShownName(name, shown);
    line->setText(QStringLiteral("被移出 ") + notice.chatGroupName);
    line->setAccessibleName(line->text());

    const QString source = groupNoticeLeaveSourceText(notice.leaveSource);
    auto *badge = textLabel(OrvatTextStyles::labelSmall, this);
    badge->setText(source);
    badge->setAccessibleName(source);
    badge->setContentsMargins(6, 1, 6, 1);
    badge->setStyleSheet(QStringLiteral("QLabel { background: #F1F0EC; border-radius: 4px; }"));
    // Without a source the badge would remain as an empty colored box, because its margins and
    // background do not depend on the text.
    badge->setVisible(!source.isEmpty());
    const QString timeText = groupNoticeRemovalTimeText(notice.leftAt, notice.occurredAt);
    auto *time = textLabel(OrvatTextStyles::bodySmall, this);
    time->setText(timeText);
    time->setAccessibleName(timeText);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addLayout(identityRow(avatar, name, line, badge));
    column->addWidget(time);
    setAccessibleName(shown + QStringLiteral(" 被移出 ") + notice.chatGroupName + QLatin1Char(' ') +
                      source + QLatin1Char(' ') + timeText);
}

} // namespace orvat
