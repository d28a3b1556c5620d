/*
 * Renders complete feed cards with 1, 4, 5 and 12 images and saves a picture of each. The fixture
 * builds a provider scope around a media repository that answers from memory, and pictures are
 * served by the test window's server. For each case the post and its media set are registered
 * first, then the card is built and bound, and the snapshot waits until the grid's cells have
 * loaded. The order matters, because the grid can only be given a set that is already in the
 * repository.
 */
#include "app/api/post/post_media_repository.h"
#include "app/components/common/image/image_clock_provider.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_follow_button.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/stores/post/post_media_loader.h"
#include "app/stores/post/post_media_loader_provider.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// The media service of the snapshots: every post's images, listed at once.
class ListedMedia final : public PostMediaRepository
{
public:
    QHash<qint64, PostMediaSet> sets;

    // The ids are taken by value, so the coroutine owns its list for as long as it runs. The
    // result has one set for each id in the same order; an id without a registered set yields a
    // default-constructed one.
    QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> ids) override
    {
        QList<PostMediaSet> out;
        for (const qint64 id : ids)
            out.append(sets.value(id));
        co_return out;
    }
    QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) override
    {
        co_return sets.value(postId);
    }
};

// Whole cards as a feed shows them: author line with a follow button,
// texts, the image grid and the actions, in a scope whose media loader
// answers from memory and whose images come from the loopback server.
class PostCardSnapshotTest : public test::ImageTestWindow
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, as the image loader used in the overrides below is
        // inherited from it.
        test::ImageTestWindow::SetUp();
        media = std::make_shared<ListedMedia>();
        // A shared pointer that owns nothing: it aliases an empty one and merely points at the
        // fixture's clock. Dropping the last copy deletes nothing, and the clock has to outlive
        // everyone holding it.
        const std::shared_ptr<Clock> shared(std::shared_ptr<Clock>(), &clock);
        mediaLoader = std::make_shared<PostMediaLoader>(media, shared);
        scope = new ProviderScope(std::vector<Override>{
            networkImageLoaderProvider.overrideWithValue(loader),
            imageClockProvider.overrideWithValue(shared),
            clockProvider.overrideWithValue(shared),
            postMediaLoaderProvider.overrideWithValue(mediaLoader),
        });
        place(scope, {0, 0, 390, 640});
    }

    // Makes a post and registers its media set under the same id. The count of listed images and
    // the total are separate, so a post can claim more than it lists: 9 images of 12 give a set
    // that is not complete.
    FeedPost postWith(qint64 id, int images, int total)
    {
        FeedPost p;
        p.id = id;
        p.title = QStringLiteral("周末去湖边拍日落");
        p.contentPreview = QStringLiteral(
            "傍晚的光线很柔和，随手拍了几张，分享给大家。走到湖的另一边的时候，天边的云正好"
            "被染成了橘红色，湖面上还有几只白鹭。");
        p.assetCount = total;
        p.likeCount = 12345;
        p.commentCount = 86;
        // Even ids are liked, so the four cards show both states of the like action.
        p.isLiked = id % 2 == 0;
        PostMediaSet set;
        set.postId = id;
        set.available = true;
        set.imageTotal = total;
        set.complete = images == total;
        static const QColor colours[] = {QColor(0x2C, 0x8F, 0xA3), QColor(0xD9, 0x77, 0x06),
                                         QColor(0x1E, 0x5E, 0x44)};
        for (int i = 0; i < images; ++i) {
            // The id is part of the path, as in /p4-0.png, which keeps the pictures of different
            // posts apart on the one server.
            const QString path = QStringLiteral("/p%1-%2.png").arg(id).arg(i);
            // Three colours in rotation: image 3 has the colour of image 0 again, while neighbours
            // in a row differ.
            servePng(path, QSize(480, 360), colours[i % 3]);
            const QString address = url(path);
            p.assetUrls.append(address);
            set.images.append({QStringLiteral("a%1").arg(i), address, address, address});
        }
        media->sets.insert(id, set);
        return p;
    }

    PostFeedCard *card(const FeedPost &p, bool followBusy)
    {
        auto *header = new PostAuthorHeader;
        header->bind({.name = QStringLiteral("湖边摄影社·阿青"),
                      .avatarUrl = QString(),
                      .timeLabel = QStringLiteral("3分钟前"),
                      .verified = true,
                      .tappable = true});
        auto *follow = new PostFollowButton;
        follow->setBusy(followBusy);
        header->setTrailing(follow);
        auto *grid = new PostMediaGrid;
        auto *actions = new PostListActions;
        // The scope is passed along so that the card's parts find the overridden providers.
        auto *shown = new PostFeedCard(header, grid, actions, scope);
        shown->setTexts(p.title, p.contentPreview, QStringLiteral("来自 湖边摄影社"));
        grid->bind({.interactive = true,
                    .postId = p.id,
                    .assetUrls = p.assetUrls,
                    .assetCount = int(p.assetCount),
                    .coverUrl = QString(),
                    .maxWidth = std::nullopt});
        grid->setPlacedInView(true);
        actions->bind(p, true);
        // Measured last, after texts, grid and actions have their content, because each of them
        // can change the height for the width.
        shown->setGeometry(0, 0, 390, shown->heightForWidth(390));
        // Qt keeps a child hidden when it is added to a parent that is already visible, so the
        // card has to be shown explicitly.
        shown->show();
        return shown;
    }

    std::shared_ptr<ListedMedia> media;
    std::shared_ptr<PostMediaLoader> mediaLoader;
    ProviderScope *scope = nullptr;
};

TEST_F(PostCardSnapshotTest, WholeCards)
{
    struct Case
    {
        const char *name;
        int images;
        int total;
    };
    const Case cases[] = {
        {"post_card_1_image", 1, 1},  {"post_card_4_images", 4, 4},
        {"post_card_5_images", 5, 5}, {"post_card_12_images", 9, 12},
    };
    qint64 id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FeedPost p = postWith(id++, c.images, c.total);
        // Ids run from 1 to 4, so the second and fourth cards have the busy follow button; these
        // are also the liked ones.
        PostFeedCard *shown = card(p, p.id % 2 == 0);
        // The cast is unchecked and holds because card() passes a PostMediaGrid as the media part.
        auto *grid = static_cast<PostMediaGrid *>(shown->media());
        advance(20ms);
        // Snapshots must not catch placeholders, so each listed cell has to be loaded first. The
        // 12 image case lists 9 and waits for cells 0 to 8.
        ASSERT_TRUE(waitFor([&] {
            for (int i = 0; i < std::min(c.images, 9); ++i)
                if (!grid->cellLoaded(i))
                    return false;
            return true;
        }));
        settle();
        // The height is taken again now that the images are in, so that the grid cannot run into
        // the actions if its height has changed.
        shown->setGeometry(0, 0, 390, shown->heightForWidth(390));
        settle();
        EXPECT_LE(grid->geometry().bottom(), shown->actions()->geometry().top());
        test::saveSnapshots(*shown, QString::fromLatin1(c.name));
        // The scope is shared by all cases; without this the card would stay in it beneath the
        // next one.
        delete shown;
    }
}

} // namespace
} // namespace orvat
