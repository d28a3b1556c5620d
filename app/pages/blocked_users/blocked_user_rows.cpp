/*
 * Turns a snapshot of the block list into a flat list of keyed rows, and shows any one of them in
 * a reusable widget. bind() stores the row, creates the child widgets its kind needs the first
 * time that kind arrives, hides the parts of other kinds and then has place() position the current
 * ones. A resize runs place() again, so layout, painting and the accessors all work from the
 * stored row. Clicks leave through an actions object that the widget only reads.
 */
#include "blocked_user_rows.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace orvat {

namespace {

// Side margin of the heading, user and empty rows. The hairline's indent is built from it too, so
// text and line stay aligned.
constexpr int kSide = 16;
constexpr int kSpinner = 22;

} // namespace

// The output order is the display order. Three users with more pages give five rows: heading,
// three users, end. No users and no further page give two: heading and empty.
std::vector<BlockedUserRow> blockedUserRows(const BlockedUserRowsInput &input)
{
    std::vector<BlockedUserRow> rows;
    // The two extra places are for the heading and the end row. An empty list with more pages
    // needs three rows, and the vector then simply grows.
    rows.reserve(input.users.size() + 2);
    rows.push_back({BlockedUserRow::Kind::heading, QStringLiteral("heading")});
    if (input.users.empty())
        rows.push_back({BlockedUserRow::Kind::empty, QStringLiteral("empty")});
    // The "user:" prefix keeps a user id from matching one of the fixed keys "heading", "empty"
    // and "end".
    for (const BlockedUserRowsInput::User &user : input.users)
        rows.push_back({BlockedUserRow::Kind::user, QStringLiteral("user:") + user.userId,
                        user.userId, user.displayName, user.avatarUrl, user.unblocking});
    // Both end kinds share the key "end" and the same height, so the row keeps its identity and
    // size when the button gives way to the spinner. loadingMore has no effect unless hasMore is
    // set.
    if (input.hasMore)
        rows.push_back(input.loadingMore
                           ? BlockedUserRow{BlockedUserRow::Kind::loadingMore, QStringLiteral("end")}
                           : BlockedUserRow{BlockedUserRow::Kind::loadMore, QStringLiteral("end")});
    return rows;
}

BlockedUserRowWidget::BlockedUserRowWidget(std::shared_ptr<const BlockedUserRowActions> actions,
                                           QWidget *parent)
    : MeasuredRowWidget(390, parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("blocked-user-row"));
}

int BlockedUserRowWidget::heightOf(BlockedUserRow::Kind kind)
{
    switch (kind) {
    case BlockedUserRow::Kind::heading:
        return headingHeight;
    case BlockedUserRow::Kind::user:
        return userHeight;
    case BlockedUserRow::Kind::empty:
        return emptyHeight;
    case BlockedUserRow::Kind::loadMore:
    case BlockedUserRow::Kind::loadingMore:
        return endHeight;
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers that check
    // enum switches can point out a new kind that lacks a height.
    return userHeight;
}

BlockedUserRowWidget::Measure BlockedUserRowWidget::measure() const
{
    return {m_row.key, width(), heightOf(m_row.kind)};
}

int BlockedUserRowWidget::contentHeight(int) const
{
    return heightOf(m_row.kind);
}

// Parts stay allocated when the widget is rebound to another kind, so a non-null m_remove doesn't
// prove that a user is shown. The accessors therefore check the kind first.
QPushButton *BlockedUserRowWidget::removeButton() const
{
    return m_row.kind == BlockedUserRow::Kind::user ? m_remove : nullptr;
}

QLabel *BlockedUserRowWidget::nameLabel() const
{
    return m_row.kind == BlockedUserRow::Kind::user ? m_name : nullptr;
}

FriendAvatar *BlockedUserRowWidget::avatar() const
{
    return m_row.kind == BlockedUserRow::Kind::user ? m_avatar : nullptr;
}

QPushButton *BlockedUserRowWidget::loadMoreButton() const
{
    return m_row.kind == BlockedUserRow::Kind::loadMore ? m_loadMore : nullptr;
}

// Creates the four user parts together, which is what lets bind() test m_avatar alone.
void BlockedUserRowWidget::makeUserParts()
{
    m_avatar = new FriendAvatar(avatarSize, this);
    m_name = orvatTextLabel(QString(), OrvatTextStyles::bodyLarge.withPixelSize(15), this);
    m_name->setObjectName(QStringLiteral("blocked-user-name"));
    m_line = orvatTextLabel(QStringLiteral("已被限制向你发送消息"), OrvatTextStyles::bodySmall, this);
    m_remove = new QPushButton(QStringLiteral("移除"), this);
    m_remove->setObjectName(QStringLiteral("blocked-user-remove"));
    OrvatTheme::applyButtonVariant(m_remove, OrvatButtonVariant::Outlined);
    const std::shared_ptr<const BlockedUserRowActions> actions = m_actions;
    // The id is read from m_row at click time, not captured, so this one connection serves
    // whichever user the widget is bound to later.
    connect(m_remove, &QPushButton::clicked, this, [this, actions] {
        // Calling an empty std::function throws, so an action that was not filled in makes the
        // button do nothing.
        if (actions->unblock)
            actions->unblock(m_row.userId);
    });
}

void BlockedUserRowWidget::bind(const BlockedUserRow &row)
{
    // Stored first because place() and the repaint requested at the end read m_row, not the
    // argument.
    m_row = row;
    switch (row.kind) {
    case BlockedUserRow::Kind::heading:
        if (!m_heading) {
            m_heading = orvatTextLabel(QStringLiteral("已屏蔽的用户"),
                                       OrvatTextStyles::bodySmall.withWeight(600), this);
            m_heading->setObjectName(QStringLiteral("blocked-users-heading"));
        }
        break;
    case BlockedUserRow::Kind::user: {
        if (!m_avatar)
            makeUserParts();
        m_avatar->set(row.avatarUrl, row.displayName);
        m_name->setText(row.displayName);
        // Set on every bind: it stops a second click while this user's removal runs, and enables
        // the button again when the widget moves on to another user.
        m_remove->setEnabled(!row.unblocking);
        // Every row's button reads "移除": the description says whose it is.
        m_remove->setAccessibleDescription(row.displayName);
        break;
    }
    case BlockedUserRow::Kind::empty:
        if (!m_empty) {
            m_empty = orvatTextLabel(QStringLiteral("暂无黑名单用户"),
                                     OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText),
                                     this);
            m_empty->setObjectName(QStringLiteral("blocked-users-empty"));
            m_empty->setAlignment(Qt::AlignCenter);
        }
        break;
    case BlockedUserRow::Kind::loadMore:
        if (!m_loadMore) {
            m_loadMore = new QPushButton(QStringLiteral("加载更多"), this);
            m_loadMore->setObjectName(QStringLiteral("blocked-users-load-more"));
            OrvatTheme::applyButtonVariant(m_loadMore, OrvatButtonVariant::Text);
            const std::shared_ptr<const BlockedUserRowActions> actions = m_actions;
            connect(m_loadMore, &QPushButton::clicked, this, [actions] {
                if (actions->loadMore)
                    actions->loadMore();
            });
        }
        break;
    case BlockedUserRow::Kind::loadingMore:
        if (!m_spinner) {
            m_spinner = new OrvatImageSpinner(OrvatColors::brand, kSpinner, this);
            m_spinner->setAccessibleName(QStringLiteral("正在加载更多"));
        }
        break;
    }
    // A reused widget may still hold parts of earlier kinds, so visibility is set on every part
    // that exists. The explicit show also matters for new parts, since Qt doesn't show a child
    // added to an already visible parent by itself.
    const bool user = row.kind == BlockedUserRow::Kind::user;
    for (QWidget *part : {static_cast<QWidget *>(m_avatar), static_cast<QWidget *>(m_name),
                          static_cast<QWidget *>(m_line), static_cast<QWidget *>(m_remove)})
        if (part)
            part->setVisible(user);
    if (m_heading)
        m_heading->setVisible(row.kind == BlockedUserRow::Kind::heading);
    if (m_empty)
        m_empty->setVisible(row.kind == BlockedUserRow::Kind::empty);
    if (m_loadMore)
        m_loadMore->setVisible(row.kind == BlockedUserRow::Kind::loadMore);
    if (m_spinner)
        m_spinner->setVisible(row.kind == BlockedUserRow::Kind::loadingMore);
    // Rebinding may leave the size unchanged, and then no resize event comes to lay out the new
    // kind.
    place();
    update();
}

void BlockedUserRowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Relies on bind() having created the parts of the current kind; they are used here without null
// checks.
void BlockedUserRowWidget::place()
{
    const int w = width();
    const int h = height();
    switch (m_row.kind) {
    case BlockedUserRow::Kind::heading:
        m_heading->setGeometry(kSide, 14, std::max(0, w - 2 * kSide), h - 18);
        break;
    case BlockedUserRow::Kind::user: {
        // The button is sized first because the text gets what it leaves over. A longer label or
        // larger font can widen it beyond 64.
        const int buttonWidth = std::max(64, m_remove->sizeHint().width());
        const int buttonHeight = 32;
        m_remove->setGeometry(w - kSide - buttonWidth, (h - buttonHeight) / 2, buttonWidth,
                              buttonHeight);
        m_avatar->setGeometry(kSide, (h - avatarSize) / 2, avatarSize, avatarSize);
        const int textLeft = kSide + avatarSize + 12;
        // At width 390 with a 64 wide button, the text starts at 16 + 44 + 12 = 72 and gets 390 -
        // 72 - 16 - 64 - 12 = 226. A very narrow row gives 0, not a negative width.
        const int textWidth = std::max(0, w - textLeft - kSide - buttonWidth - 12);
        const int nameHeight = m_name->sizeHint().height();
        const int lineHeight = m_line->sizeHint().height();
        // Centres both lines as one block with a gap of 2. Heights of 20 and 16 in a row of 72
        // give a top of (72 - 20 - 2 - 16) / 2 = 17.
        const int top = (h - nameHeight - 2 - lineHeight) / 2;
        m_name->setGeometry(textLeft, top, textWidth, nameHeight);
        // Shortened from the stored full name, not from the label's text, so a row that grows
        // wider gets its cut characters back. The accessible name keeps the full name.
        m_name->setText(m_name->fontMetrics().elidedText(m_row.displayName, Qt::ElideRight,
                                                         textWidth));
        m_name->setAccessibleName(m_row.displayName);
        m_line->setGeometry(textLeft, top + nameHeight + 2, textWidth, lineHeight);
        break;
    }
    case BlockedUserRow::Kind::empty:
        m_empty->setGeometry(kSide, 0, std::max(0, w - 2 * kSide), h);
        break;
    case BlockedUserRow::Kind::loadMore: {
        const QSize hint = m_loadMore->sizeHint();
        const int bw = std::max(120, hint.width());
        m_loadMore->setGeometry((w - bw) / 2, (h - hint.height()) / 2, bw, hint.height());
        break;
    }
    case BlockedUserRow::Kind::loadingMore:
        m_spinner->setGeometry((w - kSpinner) / 2, (h - kSpinner) / 2, kSpinner, kSpinner);
        break;
    }
}

void BlockedUserRowWidget::paintEvent(QPaintEvent *)
{
    if (m_row.kind != BlockedUserRow::Kind::user)
        return;
    // User rows sit on white with a hairline under each, indented past the avatar.
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::surface);
    // The line starts at the text's left edge, 72, and is as wide as the whole row; the part past
    // the right edge is clipped.
    painter.fillRect(QRect(kSide + avatarSize + 12, height() - 1, width(), 1), OrvatColors::outline);
}

} // namespace orvat
