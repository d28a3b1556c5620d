/*
 * Draws one list row as a post card, a spinner or a status block, and switches between them as the
 * pooled widget is bound to new data. bind() stores the row first, because the helpers and
 * accessors read it from there, then builds the part it needs if that is missing, fills it and
 * hides the others. Built parts are kept for later binds. The height comes from contentHeight(),
 * while post cards also ask for a height check when their content changes.
 */
#include "community_row_widget.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/post/post_media_grid_input.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/pages/discover/discover_row_parts.h"
#include "app/viewmodels/community/community_page_rules.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int spinnerHeight = 160;

// The name follows the kind on every bind, as the same widget can be a spinner first and a post
// later.
QString objectNameOf(CommunityRow::Kind kind)
{
    switch (kind) {
    case CommunityRow::Kind::loading:
        return QStringLiteral("community-posts-loading");
    case CommunityRow::Kind::failed:
        return QStringLiteral("community-posts-failed");
    case CommunityRow::Kind::empty:
        return QStringLiteral("community-posts-empty");
    case CommunityRow::Kind::post:
        return QStringLiteral("community-post-row");
    }
    return {};
}

// These two kinds share one status block and stretch to the list's free height.
bool isStatus(CommunityRow::Kind kind)
{
    return kind == CommunityRow::Kind::failed || kind == CommunityRow::Kind::empty;
}

void styleGovernanceButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(12, 500));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                       "border-radius: 12px; padding: 2px 8px; }"
                       "QPushButton:disabled { color: %3; }"
                       "QPushButton:hover, QPushButton:focus { background: %4; }")
            .arg(OrvatColors::brand.name(), OrvatColors::outline.name(),
                 OrvatColors::secondaryText.name(), OrvatColors::brandTint.name()));
}

} // namespace

// Builds no content yet: each part is made the first time a row of its kind is bound, so a widget
// that shows posts alone never makes a spinner or status block.
CommunityRowWidget::CommunityRowWidget(std::shared_ptr<const CommunityRowActions> actions,
                                       QWidget *parent)
    : MeasuredRowWidget(390, parent)
    , m_handlers(std::move(actions))
{}

// Cut before the members go away, so a name change cannot run bindPost() on a half-destroyed row.
// If no post was ever bound, the connection is empty and disconnecting it does nothing.
CommunityRowWidget::~CommunityRowWidget()
{
    disconnect(m_namesChanged);
}

PostFeedCard *CommunityRowWidget::postCard() const
{
    // The card outlives a switch to another kind, so a non-null pointer does not prove that it is
    // shown; the kind decides. The other post accessors rely on this check.
    return m_row.kind == CommunityRow::Kind::post ? m_card : nullptr;
}

PostAuthorHeader *CommunityRowWidget::authorHeader() const
{
    return postCard() ? m_header : nullptr;
}

PostListActions *CommunityRowWidget::postActions() const
{
    return postCard() ? m_actions : nullptr;
}

PostMediaGrid *CommunityRowWidget::mediaGrid() const
{
    return postCard() ? m_grid : nullptr;
}

QPushButton *CommunityRowWidget::governanceButton() const
{
    // The button exists in every built card, so the row's own entry has to be checked too.
    return postCard() && m_row.governance ? m_governance : nullptr;
}

QString CommunityRowWidget::tagText() const
{
    return postCard() ? m_pill->text() : QString();
}

QPushButton *CommunityRowWidget::statusButton() const
{
    // Visibility is taken relative to the block, which keeps the answer independent of whether the
    // row is on screen.
    return isStatus(m_row.kind) && m_status && m_status->button()->isVisibleTo(m_status)
               ? m_status->button()
               : nullptr;
}

QString CommunityRowWidget::statusText() const
{
    return isStatus(m_row.kind) && m_status ? m_status->text() : QString();
}

void CommunityRowWidget::ensurePostCard()
{
    // Running the rest twice would make a second card and a second set of connections.
    if (m_card)
        return;
    m_header = new PostAuthorHeader;
    m_trailing = new QWidget;
    auto *trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(6);
    m_pill = new DiscoverPill(m_trailing);
    m_pill->setObjectName(QStringLiteral("community-post-tag"));
    m_governance = new QPushButton(QStringLiteral("治理操作"), m_trailing);
    m_governance->setObjectName(QStringLiteral("community-post-governance"));
    m_governance->setAccessibleName(QStringLiteral("治理操作"));
    m_governance->setToolTip(QStringLiteral("治理操作"));
    styleGovernanceButton(m_governance);
    // The stretch lets the tag take the spare width while the button keeps its own.
    trailing->addWidget(m_pill, 1);
    trailing->addWidget(m_governance);
    m_header->setTrailing(m_trailing);
    m_grid = new PostMediaGrid;
    m_actions = new PostListActions;
    m_card = new PostFeedCard(m_header, m_grid, m_actions, this);
    m_card->installEventFilter(this);
    connect(m_grid, &PostMediaGrid::contentHeightChanged, this,
            &CommunityRowWidget::scheduleHeightCheck);
    // The handlers read m_row when they fire, so one connection serves whichever post is bound at
    // that moment.
    connect(m_card, &PostFeedCard::tapped, this, [this] {
        if (m_row.kind == CommunityRow::Kind::post && m_handlers->openPost)
            m_handlers->openPost(m_row.post);
    });
    connect(m_governance, &QPushButton::clicked, this, [this] {
        // The button goes along with the post as the anchor for the menu.
        if (m_row.kind == CommunityRow::Kind::post && m_row.governance && m_handlers->governance)
            m_handlers->governance(m_row.post, m_governance);
    });
    // Names can change while a row stays bound, so the whole post is bound again. Other kinds skip
    // this, although the card still exists behind them.
    if (UserDisplayNameData *names = userDisplayNameData(this))
        m_namesChanged = connect(names, &UserDisplayNameData::changed, this, [this] {
            if (m_row.kind == CommunityRow::Kind::post)
                bindPost();
        });
}

void CommunityRowWidget::ensureStatus()
{
    if (m_status)
        return;
    m_status = new DiscoverStatusBlock(this);
    connect(m_status, &DiscoverStatusBlock::buttonClicked, this, [this] {
        if (m_handlers->retry)
            m_handlers->retry();
    });
}

void CommunityRowWidget::ensureSpinner()
{
    if (m_spinnerBox)
        return;
    m_spinnerBox = new QWidget(this);
    m_spinnerBox->setAccessibleName(QStringLiteral("加载中"));
    auto *column = new QVBoxLayout(m_spinnerBox);
    column->addWidget(new OrvatImageSpinner(OrvatColors::brand, 28, m_spinnerBox), 0,
                      Qt::AlignCenter);
}

void CommunityRowWidget::bind(const CommunityRow &row)
{
    m_row = row;
    setObjectName(objectNameOf(row.kind));
    switch (row.kind) {
    case CommunityRow::Kind::post:
        // The order matters: bindPost() uses the header, grid and buttons without null checks, so
        // the card must be built first.
        ensurePostCard();
        bindPost();
        showOnly(m_card);
        break;
    case CommunityRow::Kind::loading:
        ensureSpinner();
        showOnly(m_spinnerBox);
        break;
    case CommunityRow::Kind::failed:
        ensureStatus();
        // Outlined: the page's filled button is the community's own reload.
        m_status->set(DiscoverStatusBlock::Mark::failed, QStringLiteral("社区动态暂时加载失败"),
                      QStringLiteral("重试"));
        styleDiscoverOutlinedButton(m_status->button());
        showOnly(m_status);
        break;
    case CommunityRow::Kind::empty:
        ensureStatus();
        m_status->set(DiscoverStatusBlock::Mark::empty, QStringLiteral("社区里还没有动态"),
                      QString());
        showOnly(m_status);
        break;
    }
    // Cleared for the other kinds, or a reused widget would still be announced as loading.
    setAccessibleName(row.kind == CommunityRow::Kind::loading ? QStringLiteral("加载中")
                                                              : QString());
    // A rebind may leave the widget's size as it was, in which case Qt sends no resize event and
    // the new content would keep stale geometry.
    resizeEvent(nullptr);
    update();
}

void CommunityRowWidget::bindPost()
{
    const FeedPost &post = m_row.post;
    UserNameQuery query;
    query.userId = QString::number(post.author.id);
    query.deleted = post.author.isDeletedUser;
    PostAuthorHeaderContent header;
    header.name = userName(this, post.author.displayName, query);
    header.avatarUrl = post.author.avatarUrl;
    // The page can supply its own clock; without one the current UTC time is used.
    const QDateTime now = m_handlers->now ? m_handlers->now() : QDateTime::currentDateTimeUtc();
    header.timeLabel = communityPostMetaLine(post, now);
    m_header->bind(header);
    m_pill->setText(m_row.communityName);
    m_pill->setVisible(!m_row.communityName.isEmpty());
    if (m_row.governance) {
        m_governance->show();
        // The entry stays visible but disabled while an action on this post is under way.
        m_governance->setEnabled(!m_row.moderating);
    } else {
        m_governance->hide();
    }

    PostMediaGridInput media;
    media.interactive = true;
    media.postId = post.id;
    media.assetUrls = post.assetUrls;
    media.assetCount = int(post.assetCount);
    media.coverUrl = post.coverUrl;
    m_grid->bind(media);
    // A row rebound while already on screen gets no show event, so the grid is told the current
    // visibility here.
    m_grid->setPlacedInView(isVisible());
    m_actions->bind(post, true);
    // Content made of blanks, such as two spaces and a newline, counts as empty and gives way to
    // the preview. Otherwise the content is passed on untrimmed.
    const QString body = post.content.trimmed().isEmpty() ? post.contentPreview : post.content;
    m_card->setTexts(post.title, body, std::nullopt);
    // Another post may need another height at the same width.
    scheduleHeightCheck();
}

void CommunityRowWidget::showOnly(QWidget *content)
{
    // Parts that were never built are null and are skipped.
    for (QWidget *part : std::initializer_list<QWidget *>{m_card, m_status, m_spinnerBox}) {
        if (part && part != content)
            part->hide();
    }
    // Switching kinds hides the card but not the row, so hideEvent() does not run and the grid
    // must be told here.
    if (m_grid && content != m_card)
        m_grid->setPlacedInView(false);
    if (content)
        content->show();
}

// Null before the first bind: the default row is a post, but no card has been built.
QWidget *CommunityRowWidget::content() const
{
    switch (m_row.kind) {
    case CommunityRow::Kind::post:
        return m_card;
    case CommunityRow::Kind::loading:
        return m_spinnerBox;
    case CommunityRow::Kind::failed:
    case CommunityRow::Kind::empty:
        return m_status;
    }
    return nullptr;
}

// Hands back the size the list stored for this key; the width and height are 0 if none was
// reported.
CommunityRowWidget::Measure CommunityRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

bool CommunityRowWidget::remeasuresItself() const
{
    return m_row.kind == CommunityRow::Kind::post;
}

int CommunityRowWidget::contentHeight(int width) const
{
    switch (m_row.kind) {
    case CommunityRow::Kind::post:
        // At a width of 390 the card is measured at 382. The inset must match the one in
        // resizeEvent(), or text would wrap at a different width than was measured.
        return m_card ? m_card->heightForWidth(std::max(0, width - 2 * sideInset)) : 0;
    case CommunityRow::Kind::loading:
        return spinnerHeight;
    case CommunityRow::Kind::failed:
    case CommunityRow::Kind::empty:
        // With 356 free and a block that needs 200, the row is 356 high. With nothing free it is
        // 280, and the list scrolls.
        return std::max({m_row.fillHeight, minimumFill,
                         m_status ? m_status->sizeHint().height() : 0});
    }
    return 0;
}

void CommunityRowWidget::resizeEvent(QResizeEvent *)
{
    QWidget *part = content();
    if (!part)
        return;
    if (m_row.kind == CommunityRow::Kind::post)
        part->setGeometry(sideInset, 0, std::max(0, width() - 2 * sideInset), height());
    else
        part->setGeometry(rect());
}

void CommunityRowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_grid && m_row.kind == CommunityRow::Kind::post)
        m_grid->setPlacedInView(true);
}

void CommunityRowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // No check of the kind is needed, as a hidden row has no grid in view whatever it shows.
    if (m_grid)
        m_grid->setPlacedInView(false);
}

} // namespace orvat
