/*
 * Builds the widgets shared by the editor pages: pill buttons, coloured labels, bordered cards, a
 * tappable settings row, the feedback panel and the avatar preview. Most pieces are created
 * without a parent and get one when a layout takes them in, so a widget left out of every layout
 * would have no owner. Cards paint their own background and border, and content goes into their
 * column. The panel and the preview hold no editor state: the owner calls their show() with fresh
 * values after each change, and clicks go back through callbacks passed in by the owner.
 */
#include "membership_editor_parts.h"

#include "app/components/appearance/membership_decorations.h"
#include "app/components/appearance/membership_framed_avatar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Corner radius of a card, in pixels.
constexpr int kRadius = 12;
constexpr int kSmallAvatar = 44;
constexpr int kLargeAvatar = 80;

// Shared base of the three button makers: they differ only in the style sheet, so cursor and font
// stay the same for all of them.
QPushButton *styledButton(const QString &text, const QString &style, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14, 600));
    button->setStyleSheet(style);
    return button;
}

} // namespace

// The radius of 22 is half the minimum height of 44, which gives fully round ends; change the two
// together. The base rule has no border, so keyboard focus shows as a 2 px one in the text colour.
QPushButton *membershipFilledButton(const QString &text, QWidget *parent)
{
    return styledButton(
        text,
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: "
                       "22px; min-height: 44px; padding: 0 20px; }"
                       "QPushButton:disabled { background: %2; color: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(OrvatColors::brand.name(), OrvatColors::outline.name(),
                 OrvatColors::secondaryText.name(), OrvatColors::text.name()),
        parent);
}

// One colour serves both text and border through the repeated %1, and the disabled rule swaps both
// for the outline colour. Focus thickens the border from 1 to 2 px.
QPushButton *membershipOutlinedButton(const QString &text, bool destructive, QWidget *parent)
{
    const QColor colour = destructive ? OrvatColors::destructive : OrvatColors::brand;
    return styledButton(
        text,
        QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1; "
                       "border-radius: 18px; min-height: 36px; padding: 0 14px; }"
                       "QPushButton:disabled { color: %2; border-color: %2; }"
                       "QPushButton:focus { border-width: 2px; }")
            .arg(colour.name(), OrvatColors::outline.name()),
        parent);
}

// With no background or border to change, focus is shown by an underline instead.
QPushButton *membershipTextButton(const QString &text, QWidget *parent)
{
    return styledButton(
        text,
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                       "min-height: 32px; padding: 0 8px; }"
                       "QPushButton:disabled { color: %2; }"
                       "QPushButton:focus { text-decoration: underline; }")
            .arg(OrvatColors::brand.name(), OrvatColors::secondaryText.name()),
        parent);
}

// Text wraps by default, so a long message grows downwards instead of widening the card. The
// colour goes in through the palette; the label gets no style sheet.
OrvatLabel *membershipLabel(const QString &text, int pixelSize, int weight, QColor colour,
                        QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(orvatFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

MembershipCard::MembershipCard(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(8);
}

void MembershipCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    // The half-pixel inset centres the 1 px pen inside the widget. For a card 100 wide the outline
    // runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100; without the inset its
    // outer half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

MembershipNavigationRow::MembershipNavigationRow(const QString &title, const QString &subtitle,
                                                 QWidget *leading, QWidget *trailing,
                                                 QWidget *parent)
    : MembershipCard(parent)
{
    // Replaces the card's usual padding with 1 px, so the row fills the card but does not cover
    // the painted border.
    column()->setContentsMargins(1, 1, 1, 1);
    MineSettingRowOptions options;
    options.subtitle = subtitle;
    options.leading = leading;
    options.trailing = trailing;
    // No tap handler exists yet, so the row starts disabled; setOnTap() enables it.
    options.enabled = false;
    m_row = new MineSettingRow(title, options);
    column()->addWidget(m_row);
}

void MembershipNavigationRow::setSubtitle(const QString &subtitle)
{
    m_row->setSubtitle(subtitle);
}

void MembershipNavigationRow::setOnTap(std::function<void()> onTap)
{
    // The test must come before the move, since a moved-from std::function can no longer be relied
    // on to tell whether a handler was given.
    m_row->setRowEnabled(static_cast<bool>(onTap));
    m_row->setOnTap(std::move(onTap));
}

AppearanceFeedback::AppearanceFeedback(QWidget *parent)
    : QWidget(parent)
    , m_loading(new MembershipCard(this))
    , m_card(new MembershipCard(this))
    , m_message(membershipLabel(QString(), 14, 400, OrvatColors::text))
    , m_retry(membershipOutlinedButton(QStringLiteral("原样重试本次保存")))
    , m_action(membershipOutlinedButton(QString()))
{
    setObjectName(QStringLiteral("appearance-feedback"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_loading);
    column->addWidget(m_card);

    // The spinner and its label have no parent until this row joins the loading card's layout
    // below, which hands both to that card.
    auto *loadingRow = new QHBoxLayout;
    loadingRow->addWidget(new OrvatImageSpinner(OrvatColors::brand, 18));
    loadingRow->addWidget(
        membershipLabel(QStringLiteral("正在读取当前装扮"), 14, 400, OrvatColors::text), 1);
    m_loading->column()->addLayout(loadingRow);

    m_message->setObjectName(QStringLiteral("appearance-feedback-message"));
    m_card->column()->addWidget(m_message);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_retry);
    buttons->addWidget(m_action);
    buttons->addStretch(1);
    m_card->column()->addLayout(buttons);
    // Both handlers look up their callback at click time, so show() can swap callbacks without
    // reconnecting. An empty callback makes the click do nothing.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_onAction)
            m_onAction();
    });
    // Both cards stay hidden until show() picks one of them.
    m_loading->hide();
    m_card->hide();
}

// Reading wins over any message, and at most one of the two cards is visible. With neither to
// show, the whole panel hides and takes no room in the page. The early return leaves old button
// texts and callbacks in place, which does no harm because their card is hidden.
void AppearanceFeedback::show(const AppearanceEditorState &state, std::function<void()> retry,
                              std::function<void()> reconcile, std::function<void()> reload)
{
    const bool loading = state.phase == AppearancePhase::loading;
    m_loading->setVisible(loading);
    m_card->setVisible(!loading && state.message.has_value());
    setVisible(loading || state.message.has_value());
    if (loading || !state.message)
        return;
    m_message->setText(*state.message);
    m_message->setAccessibleName(*state.message);
    const bool unknown = state.phase == AppearancePhase::unknown;
    // Repeating the save is offered only when its outcome is unknown, the request is still held as
    // pending and the state allows a retry. All three are needed.
    m_retry->setVisible(state.retryAllowed && state.pending && unknown);
    m_onRetry = std::move(retry);

    // A save in progress or a confirmed success leaves nothing to check, so the action button is
    // hidden. A success that is not confirmed still shows it.
    const bool settled = state.phase == AppearancePhase::saving ||
                         (state.phase == AppearancePhase::success && state.confirmed);
    m_action->setVisible(!settled);
    // An open save is reconciled rather than reloaded. Example: phase unknown with a pending
    // request gives "核对保存结果"; phase conflict with nothing pending gives "查看当前状态"; other phases
    // with neither a pending request nor a snapshot give "重新加载". The last two labels both run
    // reload.
    if (unknown || state.pending) {
        m_action->setText(QStringLiteral("核对保存结果"));
        m_onAction = std::move(reconcile);
    } else {
        m_action->setText(state.phase == AppearancePhase::conflict || state.snapshot
                              ? QStringLiteral("查看当前状态")
                              : QStringLiteral("重新加载"));
        m_onAction = std::move(reload);
    }
}

AppearanceAvatarPreview::AppearanceAvatarPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appearance-avatar-preview"));
    auto *large = new FriendAvatar(kLargeAvatar);
    auto *small = new FriendAvatar(kSmallAvatar);
    // Kept so that show() can update both pictures; it must hold nothing but FriendAvatar objects,
    // because show() casts each entry to that type.
    m_avatars = {large, small};
    auto *row = new QHBoxLayout(this);
    // Room for the frame, which reaches past the avatar.
    row->setContentsMargins(36, 36, 36, 12);
    row->setSpacing(56);
    auto *largeColumn = new QVBoxLayout;
    largeColumn->setSpacing(0);
    m_large = new MembershipFramedAvatar(kLargeAvatar, large);
    largeColumn->addWidget(m_large, 0, Qt::AlignHCenter);
    m_large->setAccessibleName(QStringLiteral("大头像预览"));
    m_badge = makeMembershipBadgeLabel(nullptr);
    // The column has no spacing of its own, so this top margin alone keeps the badge clear of the
    // avatar and its frame.
    m_badge->setContentsMargins(0, 30, 0, 0);
    largeColumn->addWidget(m_badge, 0, Qt::AlignHCenter);
    row->addLayout(largeColumn);
    m_small = new MembershipFramedAvatar(kSmallAvatar, small);
    m_small->setAccessibleName(QStringLiteral("小头像预览"));
    // Top alignment keeps the small avatar level with the top of the large one instead of centring
    // it in the taller row.
    row->addWidget(m_small, 0, Qt::AlignTop);
    row->addStretch(1);
}

// Frame, picture and name go to both sizes together, so the two previews cannot differ. The badge
// exists only under the large avatar.
void AppearanceAvatarPreview::show(const std::optional<QString> &frameId, bool badgeVisible,
                                   const QString &avatarUrl, const QString &name)
{
    m_large->setFrameId(frameId);
    m_small->setFrameId(frameId);
    m_badge->setVisible(badgeVisible);
    for (QWidget *avatar : m_avatars)
        static_cast<FriendAvatar *>(avatar)->set(avatarUrl, name);
}

// Only assembles the parts. The owner reaches the title, preview and switch through the accessors
// to update them and to react to the switch.
AvatarAppearancePreviewCard::AvatarAppearancePreviewCard(QWidget *parent)
    : MembershipCard(parent)
    , m_title(membershipLabel(QStringLiteral("装扮预览"), 15, 600, OrvatColors::text))
    , m_preview(new AppearanceAvatarPreview)
    , m_switch(new MineSettingSwitchRow(QStringLiteral("显示会员标识"), false))
{
    setObjectName(QStringLiteral("avatar-appearance-preview-card"));
    column()->addWidget(m_title);
    column()->addWidget(m_preview);
    column()->addWidget(m_switch);
}

} // namespace orvat
