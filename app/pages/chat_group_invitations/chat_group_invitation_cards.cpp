/*
 * Builds the cards and the section header for group invitations as plain widgets: data comes in
 * through bind or setCount, and taps go out as signals, so no card changes an invitation itself.
 * The two invitation cards keep a copy of the bound summary and redraw from it in refresh, which
 * runs on bind, on show and when a shown name changes. The progress card takes its content from
 * bind alone. The helpers at the top give the cards one shared look: margins, fonts, a painted
 * frame and group names cut to width.
 */
#include "chat_group_invitation_cards.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kCardRadius = 12;
// The unpainted gap around a card's frame. paintCard removes it and the layouts add it to their
// inner padding, so both must use this one value: 16 + 14 puts content 30 pixels from the widget's
// left edge, 14 inside the frame.
const QMargins kCardMargins(16, 6, 16, 6);

QLabel *styledLabel(const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    // Ignored lets the layout shrink the label below its text width, so a long name cannot widen
    // the card. A label that shares its row with a stretch would end up with no width and has to
    // set Preferred again, as m_busy and m_title do.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QPushButton *actionButton(const QString &text, OrvatButtonVariant variant, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    OrvatTheme::applyButtonVariant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A group name on one line, cut with an ellipsis at the label's width; the
// whole name stays the label's accessible name.
void setElided(QLabel *label, const QString &text)
{
    label->setAccessibleName(text);
    const int width = label->width();
    // At width 0 nothing would fit, so the full text is kept until a resize gives a real width.
    label->setText(width > 0 ? label->fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
}

// Keeps the full text apart from the displayed one, because a name cut at 80 pixels could not grow
// back when the label widens to 200. Setting the text inside resizeEvent does not start a resize
// loop, as groupLabel's Ignored policy keeps the text from influencing the width.
class ElidingLabel : public OrvatLabel
{
public:
    using OrvatLabel::OrvatLabel;
    void setFullText(const QString &text)
    {
        m_full = text;
        setElided(this, m_full);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setElided(this, m_full);
    }

private:
    QString m_full;
};

ElidingLabel *groupLabel(QWidget *parent)
{
    auto *label = new ElidingLabel(parent);
    const OrvatTextStyle style = OrvatTextStyles::bodyLarge.withWeight(600);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void paintCard(QWidget *widget, const QColor &border)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 pixel pen is centred on its path, so the half-pixel inset puts the line on whole pixels.
    // A 300 by 100 widget gives a box at 16.5, 6.5 sized 267 by 87, and the left stroke fills the
    // column from 16 to 17.
    const QRectF box =
        QRectF(widget->rect().marginsRemoved(kCardMargins)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(OrvatColors::surface);
    painter.drawRoundedRect(box, kCardRadius, kCardRadius);
}

// Follows remark edits of the window's resolver of shown names once.
template <typename Card> void followNames(Card *card, bool &followed, void (Card::*refresh)())
{
    // Called on each show, so the flag prevents a second connection, which would refresh the card
    // twice per change. When no resolver is found the flag stays false and the next show tries
    // again.
    if (followed)
        return;
    if (UserDisplayNameData *names = userDisplayNameData(card)) {
        QObject::connect(names, &UserDisplayNameData::changed, card, refresh);
        followed = true;
    }
}

} // namespace

IncomingInvitationCard::IncomingInvitationCard(QWidget *parent)
    : QWidget(parent)
    , m_avatar(new FriendAvatar(44, this))
    , m_group(groupLabel(this))
    , m_inviter(styledLabel(OrvatTextStyles::bodySmall, this))
    , m_note(styledLabel(OrvatTextStyles::bodySmall, this))
    , m_reject(actionButton(QStringLiteral("拒绝"), OrvatButtonVariant::Outlined, this))
    , m_accept(actionButton(QStringLiteral("接受"), OrvatButtonVariant::Filled, this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 16, this))
    , m_busy(styledLabel(OrvatTextStyles::bodySmall, this))
{
    setObjectName(QStringLiteral("chat_group_invitation_card"));
    m_group->setObjectName(QStringLiteral("chat_group_invitation_group"));
    m_inviter->setObjectName(QStringLiteral("chat_group_invitation_inviter"));
    m_note->setObjectName(QStringLiteral("chat_group_invitation_note"));
    // A plain label paints no background of its own; filling it with the Window colour set here
    // gives the note its shaded box.
    m_note->setAutoFillBackground(true);
    QPalette shade = m_note->palette();
    shade.setColor(QPalette::Window, OrvatColors::pageBackground);
    m_note->setPalette(shade);
    m_note->setContentsMargins(8, 4, 8, 4);
    m_note->setWordWrap(true);
    m_busy->setText(QStringLiteral("处理中"));
    m_busy->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_spinner->setFixedSize(18, 18);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kCardMargins + QMargins(14, 12, 14, 12));
    layout->setSpacing(12);
    layout->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_group);
    texts->addWidget(m_inviter);
    texts->addWidget(m_note);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(m_spinner);
    actions->addWidget(m_busy);
    actions->addWidget(m_reject);
    actions->addWidget(m_accept);
    texts->addLayout(actions);
    layout->addLayout(texts, 1);

    // The lambdas read m_invitation at the tap, so after a rebind the signal carries the new
    // invitation without reconnecting.
    connect(m_accept, &QPushButton::clicked, this, [this] { emit acceptClicked(m_invitation); });
    connect(m_reject, &QPushButton::clicked, this, [this] { emit rejectClicked(m_invitation); });
}

// May be called again on the same card, for another invitation or a changed deciding flag.
// deciding stays in effect until the next bind, since nothing else in the card resets it.
void IncomingInvitationCard::bind(const ChatGroupInvitationSummary &invitation, bool deciding)
{
    m_invitation = invitation;
    m_deciding = deciding;
    refresh();
}

// On an incoming card the counterpart is the inviter, so the nickname goes together with
// inviterUserId; the outgoing card pairs the same field with inviteeUserId.
QString IncomingInvitationCard::inviterLine() const
{
    return userName(this, m_invitation.counterpartNickname,
                    UserNameQuery{.userId = QString::number(m_invitation.inviterUserId)}) +
           QStringLiteral(" 邀请你加入群聊");
}

void IncomingInvitationCard::showEvent(QShowEvent *event)
{
    // Looked up here rather than in the constructor, when the card may not yet sit in its final
    // window. The refresh after it picks up names that changed before the card was following them.
    followNames(this, m_namesFollowed, &IncomingInvitationCard::refresh);
    refresh();
    QWidget::showEvent(event);
}

void IncomingInvitationCard::paintEvent(QPaintEvent *)
{
    paintCard(this, OrvatColors::outline);
}

void IncomingInvitationCard::refresh()
{
    const QString id = QString::number(m_invitation.id);
    // The id in the object name tells the buttons of different cards apart: invitation 42 gives
    // accept_chat_group_invitation_42. It is set again on each refresh because a rebind can change
    // the id.
    m_accept->setObjectName(QStringLiteral("accept_chat_group_invitation_") + id);
    m_reject->setObjectName(QStringLiteral("reject_chat_group_invitation_") + id);
    const QString line = inviterLine();
    m_avatar->set(m_invitation.counterpartAvatarUrl, m_invitation.counterpartNickname);
    // The cast holds because m_group is created by groupLabel; with another kind of label there it
    // would be undefined behaviour. Calling setText directly would lose the new name at the next
    // resize, which cuts from the stored one.
    static_cast<ElidingLabel *>(m_group)->setFullText(m_invitation.chatGroupName);
    m_inviter->setText(line);
    m_note->setText(QStringLiteral("附言：邀请你加入 ") + m_invitation.chatGroupName);
    // Spinner and text take the place of both buttons while a decision runs, so a second tap has
    // nothing to hit.
    m_accept->setVisible(!m_deciding);
    m_reject->setVisible(!m_deciding);
    m_spinner->setVisible(m_deciding);
    m_busy->setVisible(m_deciding);
    setAccessibleName(m_invitation.chatGroupName);
    setAccessibleDescription(line + QStringLiteral("，") + m_note->text() +
                             (m_deciding ? QStringLiteral("，处理中") : QString()));
}

OutgoingInvitationCard::OutgoingInvitationCard(QWidget *parent)
    : QWidget(parent)
    , m_avatar(new FriendAvatar(44, this))
    , m_group(groupLabel(this))
    , m_invitee(styledLabel(OrvatTextStyles::bodySmall, this))
    , m_withdraw(actionButton(QStringLiteral("撤回"), OrvatButtonVariant::Text, this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 16, this))
{
    setObjectName(QStringLiteral("chat_group_outgoing_invitation_card"));
    m_group->setObjectName(QStringLiteral("chat_group_invitation_group"));
    m_invitee->setObjectName(QStringLiteral("chat_group_invitation_invitee"));
    m_spinner->setFixedSize(18, 18);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kCardMargins + QMargins(14, 12, 14, 12));
    layout->setSpacing(12);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_group);
    texts->addWidget(m_invitee);
    layout->addLayout(texts, 1);
    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addWidget(m_withdraw, 0, Qt::AlignVCenter);

    connect(m_withdraw, &QPushButton::clicked, this,
            [this] { emit withdrawClicked(m_invitation); });
}

void OutgoingInvitationCard::bind(const ChatGroupInvitationSummary &invitation, bool cancelling)
{
    m_invitation = invitation;
    m_cancelling = cancelling;
    refresh();
}

// The status is part of this line, so the accessible description, which reuses it, speaks the
// status too.
QString OutgoingInvitationCard::inviteeLine() const
{
    return QStringLiteral("邀请 ") +
           userName(this, m_invitation.counterpartNickname,
                    UserNameQuery{.userId = QString::number(m_invitation.inviteeUserId)}) +
           QStringLiteral(" · ") + chatGroupInvitationStatusLabel(m_invitation.status);
}

void OutgoingInvitationCard::showEvent(QShowEvent *event)
{
    followNames(this, m_namesFollowed, &OutgoingInvitationCard::refresh);
    refresh();
    QWidget::showEvent(event);
}

void OutgoingInvitationCard::paintEvent(QPaintEvent *)
{
    paintCard(this, OrvatColors::outline);
}

void OutgoingInvitationCard::refresh()
{
    m_withdraw->setObjectName(QStringLiteral("cancel_chat_group_invitation_") +
                              QString::number(m_invitation.id));
    const QString line = inviteeLine();
    m_avatar->set(m_invitation.counterpartAvatarUrl, m_invitation.counterpartNickname);
    static_cast<ElidingLabel *>(m_group)->setFullText(m_invitation.chatGroupName);
    m_invitee->setText(line);
    // Gates both the button and the spinner: an invitation that cannot be withdrawn shows neither,
    // even with m_cancelling set.
    const bool withdrawable = m_invitation.canCancelLegacy();
    m_withdraw->setVisible(withdrawable && !m_cancelling);
    m_spinner->setVisible(withdrawable && m_cancelling);
    setAccessibleName(m_invitation.chatGroupName);
    setAccessibleDescription(line);
}

InvitationJoinProgressCard::InvitationJoinProgressCard(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 16, this))
    , m_text(styledLabel(OrvatTextStyles::bodyMedium, this))
    , m_enter(actionButton(QStringLiteral("进入群聊"), OrvatButtonVariant::Filled, this))
    , m_manualRefresh(actionButton(QStringLiteral("手动刷新"), OrvatButtonVariant::Outlined, this))
{
    setObjectName(QStringLiteral("chat_group_invitation_join_progress"));
    m_text->setObjectName(QStringLiteral("chat_group_invitation_join_progress_text"));
    m_text->setWordWrap(true);
    m_enter->setObjectName(QStringLiteral("chat_group_invitation_enter_chat"));
    m_manualRefresh->setObjectName(QStringLiteral("chat_group_invitation_manual_refresh"));
    m_manualRefresh->setIcon(orvatGlyphIcon(OrvatGlyph::Refresh, OrvatColors::brand));
    m_spinner->setFixedSize(18, 18);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kCardMargins + QMargins(14, 12, 14, 12));
    layout->setSpacing(10);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(m_spinner, 0, Qt::AlignTop);
    line->addWidget(m_text, 1);
    layout->addLayout(line);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(m_manualRefresh);
    actions->addWidget(m_enter);
    layout->addLayout(actions);

    // Nothing to act on until there is a wait to show.
    m_spinner->hide();
    m_enter->hide();
    m_manualRefresh->hide();

    connect(m_enter, &QPushButton::clicked, this, &InvitationJoinProgressCard::enterClicked);
    connect(m_manualRefresh, &QPushButton::clicked, this,
            &InvitationJoinProgressCard::manualRefreshClicked);
}

// After this exactly one of the spinner, the enter button and the refresh button is shown. waiting
// wins: with it set the spinner shows even if canEnterChat is true; without it canEnterChat picks
// between entering and refreshing by hand.
void InvitationJoinProgressCard::bind(const ChatGroupInvitationJoinProgress &progress)
{
    const QString text = chatGroupInvitationJoinProgressText(progress);
    m_text->setText(text);
    m_spinner->setVisible(progress.waiting);
    m_enter->setVisible(!progress.waiting && progress.canEnterChat());
    m_manualRefresh->setVisible(!progress.waiting && !progress.canEnterChat());
    m_highlighted = progress.canEnterChat();
    setAccessibleName(text);
    // m_highlighted takes effect in paintEvent, so a changed border needs an explicit repaint
    // request.
    update();
}

void InvitationJoinProgressCard::paintEvent(QPaintEvent *)
{
    paintCard(this, m_highlighted ? OrvatColors::brand : OrvatColors::outline);
}

InvitationSectionHeader::InvitationSectionHeader(QWidget *parent)
    : QWidget(parent)
    , m_title(styledLabel(OrvatTextStyles::titleMedium, this))
    , m_badge(styledLabel(OrvatTextStyles::labelSmall, this))
{
    setObjectName(QStringLiteral("chat_group_invitation_section_header"));
    m_title->setText(QStringLiteral("入群审核"));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_badge->setObjectName(QStringLiteral("chat_group_invitation_badge"));
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; "
                                          "border-radius: 9px; padding: 1px 6px; }")
                               .arg(OrvatColors::error.name()));
    // Twice the 9 pixel border radius, which rounds the ends into half circles at this height.
    m_badge->setMinimumHeight(18);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 6);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_badge);
    layout->addStretch(1);
    setCount(0);
}

// Whether the badge shows follows from its text, not from the count, so
// chatGroupInvitationBadgeText decides which counts stay hidden. The accessible name repeats that
// same text, keeping what is spoken equal to what is shown.
void InvitationSectionHeader::setCount(qsizetype count)
{
    const QString text = chatGroupInvitationBadgeText(count);
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
    m_badge->setAccessibleName(text.isEmpty() ? QString() : text + QStringLiteral(" 条邀请"));
    setAccessibleName(QStringLiteral("入群审核"));
}

} // namespace orvat
