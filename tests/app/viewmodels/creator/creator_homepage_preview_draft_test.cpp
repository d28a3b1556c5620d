// A preview lays the creator tools' unsaved edits over a loaded homepage:
// cover address, contacts, pinned works and entry community (none
// included) are the draft's; everything else stays as loaded.
#include "app/viewmodels/creator/creator_homepage_preview_draft.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(CreatorHomepagePreviewDraft, ReplacesWhatTheToolsEditAndKeepsTheRest)
{
    CreatorDetailViewState loaded;
    loaded.detail.summary.id = 9;
    loaded.detail.summary.displayName = QStringLiteral("林间晚风");
    loaded.detail.summary.coverUrl = QStringLiteral("https://img.example/old.webp");
    loaded.detail.summary.followerCount = 120;
    loaded.detail.summary.contacts.weibo = QStringLiteral("https://weibo.com/u/1");
    loaded.detail.entryCommunity = EntryCommunity{.id = 5, .name = QStringLiteral("夜骑小队")};
    loaded.detail.pinnedWorks = {CreatorPinnedWork{.postId = 1}};
    loaded.detail.userId = 77;
    FeedPost post;
    post.id = 4;
    loaded.posts = {post};
    loaded.hasMorePosts = true;

    CreatorHomepagePreviewDraft draft;
    draft.coverUrl = QStringLiteral("https://img.example/new.webp");
    draft.coverBytes = QByteArray("png");
    draft.contacts.xiaohongshu = QStringLiteral("lin_123");
    draft.pinnedWorks = {CreatorPinnedWork{.postId = 2}, CreatorPinnedWork{.postId = 3}};

    const CreatorDetailViewState shown = draft.applyTo(loaded);
    EXPECT_EQ(shown.detail.summary.coverUrl, draft.coverUrl);
    EXPECT_EQ(shown.detail.summary.contacts, draft.contacts) << "the loaded weibo link is gone";
    EXPECT_EQ(shown.detail.pinnedWorks, draft.pinnedWorks);
    EXPECT_EQ(shown.detail.entryCommunity, std::nullopt) << "a draft without entry removes it";

    // Untouched: the rest of the summary, the detail and the lists.
    EXPECT_EQ(shown.detail.summary.displayName, loaded.detail.summary.displayName);
    EXPECT_EQ(shown.detail.summary.followerCount, 120);
    EXPECT_EQ(shown.detail.userId, 77);
    EXPECT_EQ(shown.posts, loaded.posts);
    EXPECT_TRUE(shown.hasMorePosts);

    draft.entryCommunity = EntryCommunity{.id = 6, .name = QStringLiteral("摄影")};
    EXPECT_EQ(draft.applyTo(loaded).detail.entryCommunity, draft.entryCommunity);
}
