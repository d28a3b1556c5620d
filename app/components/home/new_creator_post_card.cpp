/*
 * Fills the shared post parts from one HomePost and forwards their signals as its own. setPost
 * stores the post, then binds the header, follow button, picture grid, actions and texts in turn.
 * The header can also be bound again on its own when display names change, which is why the post
 * is kept in m_post. Layout and height are left to m_card, which fills the whole widget.
 */
#include "new_creator_post_card.h"

#include "app/components/friend/user_display_name_scope.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_follow_button.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/post/post_media_grid_input.h"
#include "app/models/home/home_post_interactions.h"
#include "home_image_placeholder.h"

namespace orvat {

// Members are initialised in the order they are declared, so m_card comes last: it is handed the
// header, grid and actions made before it.
NewCreatorPostCard::NewCreatorPostCard(QWidget *parent)
    : QWidget(parent)
    , m_header(new PostAuthorHeader)
    , m_follow(new PostFollowButton)
    , m_grid(new PostMediaGrid)
    , m_actions(new PostListActions)
    , m_card(new PostFeedCard(m_header, m_grid, m_actions, this))
{
    setObjectName(QStringLiteral("new-creator-post-card"));
    m_header->setAvatarPlaceholder(new HomeImagePlaceholder(HomeImagePlaceholderVariant::avatar));
    m_header->setTrailing(m_follow);
    m_follow->hide();
    m_grid->hide();
    connect(m_follow, &QAbstractButton::clicked, this, &NewCreatorPostCard::followRequested);
    connect(m_card, &PostFeedCard::tapped, this, &NewCreatorPostCard::openRequested);
    connect(m_grid, &PostMediaGrid::contentHeightChanged, this,
            &NewCreatorPostCard::contentHeightChanged);
    // No name data may be found yet at this point. The connection then stays empty and setPost
    // tries again.
    if (UserDisplayNameData *names = userDisplayNameData(this))
        m_namesChanged = connect(names, &UserDisplayNameData::changed, this,
                                 &NewCreatorPostCard::bindHeader);
}

NewCreatorPostCard::~NewCreatorPostCard()
{
    disconnect(m_namesChanged);
}

void NewCreatorPostCard::setPost(const HomePost &post, bool showFollow)
{
    m_post = post;
    m_showFollow = showFollow;
    setObjectName(QStringLiteral("new-creator-post-%1").arg(post.id));
    // An empty connection tests false, so a card that already listens is not connected twice and
    // bindHeader runs once per change.
    if (!m_namesChanged) {
        if (UserDisplayNameData *names = userDisplayNameData(this))
            m_namesChanged = connect(names, &UserDisplayNameData::changed, this,
                                     &NewCreatorPostCard::bindHeader);
    }
    bindHeader();
    m_follow->setFollowing(post.isFollowing);
    // A reused card may still show the busy state of the post it held before.
    m_follow->setBusy(false);
    m_follow->setObjectName(QStringLiteral("home-post-follow-%1").arg(post.id));
    m_follow->setVisible(showFollow);

    PostMediaGridInput media;
    media.interactive = true;
    media.postId = post.id;
    if (!post.coverUrl.isEmpty())
        media.assetUrls = {post.coverUrl};
    media.assetCount = std::nullopt;
    media.coverUrl = QString();
    media.maxWidth = std::nullopt;
    m_grid->bind(media);
    // A post without a cover shows no grid at all.
    m_grid->setVisible(!post.coverUrl.isEmpty());
    m_actions->bind(interactionPost(post), true);
    m_card->setTexts(post.title, post.content, std::nullopt);
    updateGeometry();
    resizeEvent(nullptr);
}

// Reads everything from m_post, so setPost must store the post before calling it. The creator's id
// goes along with the stored name so that userName can pick the name to show.
void NewCreatorPostCard::bindHeader()
{
    UserNameQuery query;
    query.creatorId = m_post.creatorId;
    PostAuthorHeaderContent header;
    header.name = userName(this, m_post.creatorName, query);
    header.avatarUrl = m_post.avatarUrl;
    header.timeLabel = m_post.joinedLabel;
    header.verified = m_post.verified;
    header.tappable = false;
    header.avatarKey = QStringLiteral("home-post-avatar-%1").arg(m_post.id);
    header.nameKey = QStringLiteral("home-post-name-%1").arg(m_post.id);
    m_header->bind(header);
}

QString NewCreatorPostCard::shownName() const
{
    return m_header->content().name;
}

// The cover is that of the post held at the time of the call, and setPost does not repeat the
// call. A post without a cover counts as not placed.
void NewCreatorPostCard::setPlacedInView(bool placed)
{
    m_grid->setPlacedInView(placed && !m_post.coverUrl.isEmpty());
}

int NewCreatorPostCard::heightForWidth(int width) const
{
    return m_card->heightForWidth(width);
}

QSize NewCreatorPostCard::sizeHint() const
{
    // Before the card has a width, the height is worked out for 390, since text and picture
    // heights depend on the width.
    const int w = width() > 0 ? width() : 390;
    return {w, heightForWidth(w)};
}

QSize NewCreatorPostCard::minimumSizeHint() const
{
    return {0, 0};
}

void NewCreatorPostCard::resizeEvent(QResizeEvent *)
{
    // The event is not used, which lets setPost call this with null.
    m_card->setGeometry(rect());
}

} // namespace orvat
