/*
 * Renders the home page widgets one after another inside a single test and hands each to
 * test::saveSnapshots, so the result is a set of pictures rather than checked values. Data comes
 * from an in-memory repository, two canned coroutines and pictures registered with servePng, all
 * reached through the ProviderScope that SetUp fills with overrides. Each widget is parented to
 * that scope, given its size and settled before it is saved. Pictures and media sets have to be
 * registered before the widget that asks for them is bound. The ASSERT_TRUE waits end the test
 * early instead of saving a half-loaded card.
 */
#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/api/post/post_media_repository.h"
#include "app/components/common/image/image_clock_provider.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/companion/companion_home_entry.h"
#include "app/components/creator/hall_creator_card.h"
#include "app/components/home/home_activity_banner.h"
#include "app/components/home/home_header.h"
#include "app/components/home/home_image_placeholder.h"
#include "app/components/home/industry_tabs.h"
#include "app/components/home/new_creator_post_card.h"
#include "app/components/post/post_media_grid.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/stores/post/post_media_loader.h"
#include "app/stores/post/post_media_loader_provider.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

class CoverMedia final : public PostMediaRepository
{
public:
    // Keyed by post id and filled by the test before the card is bound. An id that is not in here
    // yields a default-constructed set, not an error.
    QHash<qint64, PostMediaSet> sets;

    QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> ids) override
    {
        QList<PostMediaSet> out;
        // Gives one entry per requested id, in the same order, even for unknown ids, so the answer
        // is as long as the question.
        for (const qint64 id : ids)
            out.append(sets.value(id));
        co_return out;
    }
    QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) override { co_return sets.value(postId); }
};

// Awaits nothing, so the status is there without a server or a timer.
QCoro::Task<CompanionStatus> sellingStatus(Ref)
{
    co_return CompanionStatus{true, true, true, QStringLiteral("none")};
}

QCoro::Task<CompanionBookingPage> oneBooking(Ref, CompanionBookingQuery)
{
    CompanionBooking booking;
    booking.id = QStringLiteral("cb-1");
    booking.status = QStringLiteral("BOOKED");
    booking.serviceType = QStringLiteral("shanghai_disney");
    co_return CompanionBookingPage{{booking}, std::nullopt};
}

// Every home card, as a person would look at them, at scale 1 and 2.
class HomeCardsSnapshotTest : public test::ImageTestWindow
{
protected:
    void SetUp() override
    {
        test::ImageTestWindow::SetUp();
        media = std::make_shared<CoverMedia>();
        // An empty owner with a raw pointer gives a shared_ptr that points at the fixture's clock
        // without owning it. Nothing is deleted when the last copy goes, so the clock has to
        // outlive the holders.
        const std::shared_ptr<Clock> shared(std::shared_ptr<Clock>(), &clock);
        mediaLoader = std::make_shared<PostMediaLoader>(media, shared);
        // The loader, the image clock and the app clock share one time source, so advancing the
        // fixture's clock moves them together.
        scope = new ProviderScope(std::vector<Override>{
            networkImageLoaderProvider.overrideWithValue(loader),
            imageClockProvider.overrideWithValue(shared),
            clockProvider.overrideWithValue(shared),
            postMediaLoaderProvider.overrideWithValue(mediaLoader),
            companionStatusProvider.overrideWith(sellingStatus),
            companionBookingsProvider.overrideWith(oneBooking),
        });
        place(scope, {0, 0, 390, 640});
    }

    void snap(QWidget *widget, QSize size, const char *name)
    {
        // Inside the scope the widget can reach the overrides above. Qt hides a widget when its
        // parent changes, which is why show() has to come after this.
        widget->setParent(scope);
        widget->setGeometry(QRect(QPoint(0, 0), size));
        widget->show();
        settle();
        test::saveSnapshots(*widget, QString::fromLatin1(name));
    }

    std::shared_ptr<CoverMedia> media;
    std::shared_ptr<PostMediaLoader> mediaLoader;
    ProviderScope *scope = nullptr;
};

TEST_F(HomeCardsSnapshotTest, EveryCard)
{
    snap(new HomeHeader, {390, 56}, "home_header");

    auto *placeholders = new QWidget;
    auto *row = new QHBoxLayout(placeholders);
    auto *wide = new HomeImagePlaceholder(HomeImagePlaceholderVariant::banner);
    wide->setFixedSize(220, 120);
    auto *round = new HomeImagePlaceholder(HomeImagePlaceholderVariant::avatar);
    round->setFixedSize(56, 56);
    row->addWidget(wide);
    row->addWidget(round);
    snap(placeholders, {390, 140}, "home_image_placeholders");

    // Served before the carousel receives the addresses, otherwise its first request would find
    // nothing.
    servePng(QStringLiteral("/banner-1.png"), QSize(780, 360), QColor(0x2C, 0x8F, 0xA3));
    servePng(QStringLiteral("/banner-2.png"), QSize(780, 360), QColor(0xD9, 0x77, 0x06));
    QList<HomeBanner> banners;
    banners.append({1, QStringLiteral("春日限定：城市慢行路线全新上线，带上相机一起出发，"
                                      "沿着老城河道走一圈，看看不一样的城市"),
                    url(QStringLiteral("/banner-1.png")), {}, {}, {}, {}});
    banners.append({2, QStringLiteral("周末市集"), url(QStringLiteral("/banner-2.png")), {}, {},
                    {}, {}});
    // The empty address covers a banner that has no picture.
    banners.append({3, QStringLiteral("创作者招募"), QString(), {}, {}, {}, {}});
    auto *carousel = new HomeActivityBanner;
    carousel->setClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
    carousel->setBanners(banners, 0);
    carousel->setParent(scope);
    // 358 is the 390 wide page less 16 on both sides. The height follows from that width and the
    // banners, so it is asked for after setBanners; snap() is not used because the picture must
    // also be awaited.
    carousel->setGeometry(16, 0, 358, carousel->heightFor(358));
    carousel->show();
    // The image widget is looked up again on each poll since it may not exist at first. findChild
    // returns one match, so this waits for one picture, not for both.
    ASSERT_TRUE(waitFor([&] {
        auto *image = carousel->findChild<OrvatNetworkImage *>();
        return image && image->state() == ImageLoadState::Loaded;
    }));
    settle();
    test::saveSnapshots(*carousel, QStringLiteral("home_activity_banner"));

    auto *tabs = new IndustryTabs;
    tabs->setClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
    tabs->setLabels({QStringLiteral("推荐"), QStringLiteral("旅行"), QStringLiteral("美食"),
                     QStringLiteral("摄影"), QStringLiteral("户外运动"), QStringLiteral("读书"),
                     QStringLiteral("城市漫步")},
                    2);
    // The height hint is read after setLabels, with the chips in place.
    snap(tabs, {390, tabs->sizeHint().height()}, "industry_tabs");

    servePng(QStringLiteral("/cover-5.png"), QSize(640, 480), QColor(0x1E, 0x5E, 0x44));
    PostMediaSet set;
    set.postId = 5;
    set.available = true;
    set.imageTotal = 1;
    set.complete = true;
    const QString cover = url(QStringLiteral("/cover-5.png"));
    set.images.append({QStringLiteral("a1"), cover, cover, cover});
    // The key has to equal post.id below, because the media loader asks the repository by post id.
    // With another key the card would get an empty set and the wait for cell 0 would fail.
    media->sets.insert(5, set);
    HomePost post;
    post.id = 5;
    post.creatorId = 7;
    post.creatorName = QStringLiteral("湖边摄影社·阿青");
    post.joinedLabel = QStringLiteral("入驻 3 天");
    post.title = QStringLiteral("湖边的第一张照片");
    post.content = QStringLiteral("刚入驻，先分享一张傍晚的湖面。走到湖的另一边的时候，天边的云正好"
                                  "被染成了橘红色，湖面上还有几只白鹭。");
    post.coverUrl = cover;
    post.likeCount = 128;
    post.commentCount = 9;
    auto *card = new NewCreatorPostCard(scope);
    card->setPost(post, true);
    // A first height, measured before the picture has arrived; it is measured again further down.
    card->setGeometry(0, 0, 390, card->heightForWidth(390));
    card->show();
    // The card is told it is in view before the clock moves, and only then is the wait for the
    // first cell started.
    card->setPlacedInView(true);
    advance(20ms);
    ASSERT_TRUE(waitFor([&] { return card->mediaGrid()->cellLoaded(0); }));
    settle();
    // Measured again now that the picture is loaded, so that a changed height neither crops the
    // snapshot nor leaves a blank strip.
    card->setGeometry(0, 0, 390, card->heightForWidth(390));
    settle();
    test::saveSnapshots(*card, QStringLiteral("new_creator_post_card"));

    auto *creators = new QWidget;
    auto *creatorRow = new QHBoxLayout(creators);
    creatorRow->setSpacing(12);
    creatorRow->setContentsMargins(16, 8, 16, 8);
    // The two cards differ in their closing flags, false and true here against true and false on
    // the next, so both looks end up in one picture.
    creatorRow->addWidget(new HallCreatorCard(
        {QStringLiteral("湖边摄影社·阿青"), QStringLiteral("摄影 · 旅行 · 户外"),
         QStringLiteral("记录城市与湖泊的四季，每周更新一组胶片作品。"), QString(), false, true}));
    creatorRow->addWidget(new HallCreatorCard({QStringLiteral("我自己"), QStringLiteral("美食"),
                                               QStringLiteral("一句话介绍"), QString(), true,
                                               false}));
    creatorRow->addStretch();
    // The extra 16 is the row's top and bottom margin, 8 each.
    snap(creators, {390, HallCreatorCard::preferredHeight(scope) + 16}, "hall_creator_cards");

    auto *entry = new CompanionHomeEntry;
    entry->setParent(scope);
    // 200 is a provisional height. The real one is asked for after the settles below, when the
    // status and booking from the overrides have had time to arrive.
    entry->setGeometry(16, 0, 358, 200);
    entry->show();
    settle();
    settle();
    entry->setGeometry(16, 0, 358, entry->heightForWidth(358));
    settle();
    // Keeps the test from saving a picture of an entry that shows something other than its card.
    ASSERT_TRUE(entry->showsEntryCard());
    test::saveSnapshots(*entry, QStringLiteral("companion_home_entry"));
}

} // namespace
} // namespace orvat
