/*
 * Turns the state of a discover sub-tab into one flat list of rows, and derives the short texts
 * and author list shown around them. discoverRows first settles whether a load has finished, then
 * branches by tab: posts become one row apiece, while the communities tab gets titled sections
 * from addCommunityRows. The functions keep no state of their own, so the same input gives equal
 * rows. Row keys carry a prefix or a fixed word, which lets DiscoverTabList find a row's measured
 * height again after the list is rebuilt.
 */
#include "discover_rows.h"

#include "app/viewmodels/discover/discover_tab_state.h"

#include <QSet>
#include <array>

namespace orvat {

namespace {

// The number of entries is also the number of post skeletons, so adding a height adds a
// placeholder row.
constexpr std::array postSkeletonHeights{180, 220, 180};
constexpr int communitySkeletonHeight = 80;
constexpr int communitySkeletonCount = 3;

// Rows that are not skeletons leave the height at 0; the error and empty blocks get their
// fillHeight later, in DiscoverTabList::publish.
DiscoverRow statusRow(DiscoverRow::Kind kind, QString key, int height = 0)
{
    DiscoverRow row;
    row.kind = kind;
    row.key = std::move(key);
    row.skeletonHeight = height;
    return row;
}

DiscoverRow communityRow(const CommunitySummary &community, bool joined,
                         const DiscoverTabState &state, const QString &section)
{
    DiscoverRow row;
    row.kind = DiscoverRow::Kind::community;
    // The section prefix keeps keys apart when a community is in the joined list while its own
    // viewer data does not say so: id 7 then yields both "joined-7" and "recommended-7".
    row.key = section + QString::number(community.id);
    row.community = community;
    row.joined = joined;
    row.joining = state.pendingCommunityIds.contains(community.id);
    return row;
}

DiscoverRow titleRow(QString key, QString title, DiscoverRow::More more)
{
    DiscoverRow row;
    row.kind = DiscoverRow::Kind::sectionTitle;
    row.key = std::move(key);
    row.title = std::move(title);
    row.more = more;
    return row;
}

void addCommunityRows(std::vector<DiscoverRow> &rows, const DiscoverTabState &state)
{
    const QList<CommunitySummary> recommended = recommendedCommunities(state.communities);
    // With hasMore set the empty block is held back, since a further page may still bring
    // communities.
    if (state.joinedCommunities.isEmpty() && state.communities.isEmpty() && !state.hasMore) {
        rows.push_back(statusRow(DiscoverRow::Kind::emptyCommunities, QStringLiteral("empty")));
        return;
    }
    rows.push_back(titleRow(QStringLiteral("joined-title"),
                            QStringLiteral("已加入的社区（%1）").arg(state.joinedCommunities.size()),
                            DiscoverRow::More::none));
    for (const CommunitySummary &community : state.joinedCommunities)
        rows.push_back(communityRow(community, true, state, QStringLiteral("joined-")));
    // With more pages to come the section stays even without rows, because its title carries the
    // button that loads them.
    if (recommended.isEmpty() && !state.hasMore)
        return;
    // hasMore is tested first, so a loading flag has no effect on the title once nothing is left
    // to load.
    const DiscoverRow::More more = !state.hasMore        ? DiscoverRow::More::none
                                   : state.isLoadingMore ? DiscoverRow::More::loading
                                                         : DiscoverRow::More::offered;
    rows.push_back(titleRow(QStringLiteral("recommended-title"), QStringLiteral("推荐社区"), more));
    for (const CommunitySummary &community : recommended)
        rows.push_back(communityRow(community, false, state, QStringLiteral("recommended-")));
}

} // namespace

const DiscoverSubTabInfo &discoverSubTabInfo(int tab)
{
    // The entries are indexed by tab number and so must stay in the order of DiscoverSubTab.
    static const std::array<DiscoverSubTabInfo, discoverSubTabCount> tabs{{
        {QStringLiteral("广场"), QStringLiteral("discovery")},
        {QStringLiteral("关注"), QStringLiteral("following")},
        {QStringLiteral("我的社区"), QStringLiteral("communities")},
    }};
    // An index out of range falls back to the nearest tab: -1 gives the first and 7 the last. The
    // reference points into the static table, so callers may keep it.
    return tabs[std::size_t(std::clamp(tab, 0, discoverSubTabCount - 1))];
}

std::vector<DiscoverRow> discoverRows(int tab, const DiscoverTabState &state)
{
    const bool communities = tab == int(DiscoverSubTab::communities);
    std::vector<DiscoverRow> rows;
    // Before the first load a message means failure and replaces the skeletons. After it, a
    // message adds no row, and publish hands it to the header's notice instead.
    if (!state.hasLoaded) {
        if (state.message) {
            rows.push_back(statusRow(DiscoverRow::Kind::failed, QStringLiteral("failed")));
        } else if (communities) {
            for (int i = 0; i < communitySkeletonCount; ++i)
                rows.push_back(statusRow(DiscoverRow::Kind::communitySkeleton,
                                         QStringLiteral("skeleton-%1").arg(i),
                                         communitySkeletonHeight));
        } else {
            for (std::size_t i = 0; i < postSkeletonHeights.size(); ++i)
                rows.push_back(statusRow(DiscoverRow::Kind::postSkeleton,
                                         QStringLiteral("skeleton-%1").arg(i),
                                         postSkeletonHeights[i]));
        }
        return rows;
    }
    if (communities) {
        addCommunityRows(rows, state);
        return rows;
    }
    if (state.posts.isEmpty()) {
        rows.push_back(statusRow(DiscoverRow::Kind::emptyPosts, QStringLiteral("empty")));
        return rows;
    }
    rows.reserve(std::size_t(state.posts.size()));
    for (const FeedPost &post : state.posts) {
        DiscoverRow row;
        row.kind = DiscoverRow::Kind::post;
        // The key depends on the post's id and not its position, so posts inserted above do not
        // detach a row from its measured height.
        row.key = QStringLiteral("post-") + QString::number(post.id);
        row.post = post;
        rows.push_back(std::move(row));
    }
    return rows;
}

QList<CommunitySummary> recommendedCommunities(const QList<CommunitySummary> &all)
{
    QList<CommunitySummary> out;
    for (const CommunitySummary &community : all) {
        if (!community.viewer.isJoined)
            out.append(community);
    }
    return out;
}

QList<FeedAuthor> followingHeaderAuthors(const QList<FeedPost> &posts)
{
    QList<FeedAuthor> authors;
    QSet<qint64> seen;
    for (const FeedPost &post : posts) {
        // The limit is checked before the next post is looked at, so the scan ends as soon as
        // enough authors are held. Posts by A, B, A, C give A, B, C, with A's data taken from its
        // first post.
        if (authors.size() >= followingHeaderMaxAuthors)
            break;
        if (seen.contains(post.author.id))
            continue;
        seen.insert(post.author.id);
        authors.append(post.author);
    }
    return authors;
}

QString discoverPostBody(const FeedPost &post)
{
    return post.content.isEmpty() ? post.contentPreview : post.content;
}

QString discoverPostPill(const FeedPost &post)
{
    return post.creatorId ? QStringLiteral("创作者动态") : QStringLiteral("生活记录");
}

std::optional<QString> discoverPostFootnote(const FeedPost &post)
{
    if (!post.community)
        return std::nullopt;
    return QStringLiteral("来自 ") + post.community->name;
}

} // namespace orvat
