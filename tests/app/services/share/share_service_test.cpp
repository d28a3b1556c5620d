/*
 * Checks the share service between two fakes: a repository that logs events and a system channel
 * that logs what it is handed. A share goes to the channel first, and its intent is recorded if
 * the channel accepts it, so a refusal leaves no event. The tests do not wait on the recording
 * itself, so they call drainUntilIdle() before looking at the events. The choice of thumbnail is
 * tested directly, without the fakes.
 */
#include "app/services/share/share_service.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

struct RecordedEvent
{
    qint64 shareId;
    QString eventType;
    QString shareMode;
    bool operator==(const RecordedEvent &) const = default;
};

class FakeRepository : public ShareRepository
{
public:
    QList<RecordedEvent> events;
    bool failEvents = false;

    QCoro::Task<ShareLink> createLink(ShareTarget) override { co_return ShareLink{}; }
    QCoro::Task<> recordEvent(qint64 shareId, QString eventType, QString shareMode) override
    {
        // Logged before the scripted failure, so a test can tell an event that was tried and
        // refused from one that was not tried.
        events.append({shareId, eventType, shareMode});
        if (failEvents)
            throw std::runtime_error("event refused");
        co_return;
    }
    QCoro::Task<ShareTarget> resolveTarget(QString) override { co_return ShareTarget{}; }
};

struct HandedLink
{
    QString url, title, description, thumbnail;
    bool operator==(const HandedLink &) const = default;
};

class FakeSystem : public ShareSystem
{
public:
    QList<HandedLink> links;
    int pngs = 0;
    bool fail = false;

    QCoro::Task<> shareLink(SharePlatform platform, QString url, QString title, QString description,
                            QString thumbnailUrl) override
    {
        // shareLink() on the service takes no platform, so the one it picks is checked here, on
        // each hand-over.
        EXPECT_EQ(platform, SharePlatform::wechat);
        links.append({url, title, description, thumbnailUrl});
        // The link is logged even when the channel then refuses it, so clear the list before
        // counting again in a test that uses both.
        if (fail)
            throw ShareSystemException(QStringLiteral("不行"));
        co_return;
    }
    QCoro::Task<> sharePng(QByteArray, QString, SharePlatform, WechatShareTarget) override
    {
        ++pngs;
        if (fail)
            throw ShareSystemException(QStringLiteral("不行"));
        co_return;
    }
};

const QString kWeb = QStringLiteral("https://www.sorvane.example");

// Varies just the two pictures, which decide the thumbnail. The id 9 and the texts are fixed, and
// the tests below expect them in the events and in the handed-over link.
ShareLink linkWith(QString image, QString avatar)
{
    ShareLink link;
    link.shareId = 9;
    link.shareUrl = QStringLiteral("https://api.sorvane.example/s/tok");
    link.presentation.title = QStringLiteral("题");
    link.presentation.summary = QStringLiteral("述");
    link.presentation.imageUrl = std::move(image);
    link.presentation.avatarUrl = std::move(avatar);
    return link;
}

TEST(ShareService, TheThumbnailIsTheFirstHttpsPictureElseTheFixedCard)
{
    const QString card = QStringLiteral("https://www.sorvane.example/assets/social-share-card.png");
    struct Case
    {
        const char *image;
        const char *avatar;
        QString thumbnail;
    };
    const Case cases[] = {
        {"https://cdn.example/i.png", "https://cdn.example/a.png",
         QStringLiteral("https://cdn.example/i.png")},
        {"http://cdn.example/i.png", "https://cdn.example/a.png",
         QStringLiteral("https://cdn.example/a.png")},
        {"  https://cdn.example/i%20x.png ", "", QStringLiteral("https://cdn.example/i%20x.png")},
        {"http://cdn.example/i.png", "http://cdn.example/a.png", card},
        {"", "", card},
        {"cdn.example/i.png", "ftp://cdn.example/a.png", card},
        {"https://", "", card},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ShareService::thumbnailUrl(
                linkWith(QString::fromUtf8(c.image), QString::fromUtf8(c.avatar)).presentation,
                kWeb),
            c.thumbnail)
            << c.image << " / " << c.avatar;
    // The base address ends in a slash here and not in kWeb, and both have to give a single slash
    // before "assets".
    EXPECT_EQ(ShareService::fixedCardImageUrl(QStringLiteral("http://127.0.0.1:28631/")),
              QStringLiteral("http://127.0.0.1:28631/assets/social-share-card.png"));
}

TEST(ShareService, AHandedOverLinkOrPosterRecordsItsIntentOnce)
{
    auto repository = std::make_shared<FakeRepository>();
    auto system = std::make_shared<FakeSystem>();
    ShareService service(repository, system, kWeb);

    // The picture is plain http, so the avatar has to be handed over as the thumbnail, which shows
    // that shareLink() applies the rule tested above.
    runTask(service.shareLink(
        linkWith(QStringLiteral("http://x/i.png"), QStringLiteral("https://x/a.png"))));
    ASSERT_EQ(system->links.size(), 1);
    EXPECT_EQ(system->links[0],
              (HandedLink{QStringLiteral("https://api.sorvane.example/s/tok"), QStringLiteral("题"),
                          QStringLiteral("述"), QStringLiteral("https://x/a.png")}));
    runTask(service.sharePoster(linkWith({}, {}), QByteArray("png"), QString(),
                                SharePlatform::wechat, WechatShareTarget::moments));
    // Lets pending recordings finish first. The full list is then compared, so a share recorded
    // twice, or in the wrong order, fails.
    drainUntilIdle();
    EXPECT_EQ(repository->events,
              (QList<RecordedEvent>{
                  {9, QStringLiteral("system_share_intent"), QStringLiteral("link")},
                  {9, QStringLiteral("system_share_intent"), QStringLiteral("poster")}}));

    // A channel that refuses records nothing and says why.
    system->fail = true;
    repository->events.clear();
    EXPECT_THROW(runTask(service.shareLink(linkWith({}, {}))), ShareSystemException);
    EXPECT_THROW(runTask(service.sharePoster(linkWith({}, {}), QByteArray("png"), QString(),
                                             SharePlatform::wechat, WechatShareTarget::friends)),
                 ShareSystemException);
    // Needed for the check that follows: without it an event still on its way would be missed, and
    // the empty list would prove nothing.
    drainUntilIdle();
    EXPECT_TRUE(repository->events.isEmpty());
}

TEST(ShareService, AFailingEventIsDropped)
{
    auto repository = std::make_shared<FakeRepository>();
    repository->failEvents = true;
    ShareService service(repository, std::make_shared<FakeSystem>(), kWeb);
    // The caller gets no error from a recording that fails, neither here nor while the queue
    // drains. The event still shows in the log, so the attempt was made and its failure was
    // dropped.
    EXPECT_NO_THROW(service.recordIntent(linkWith({}, {}), QStringLiteral("copy_link"),
                                         QStringLiteral("link")));
    drainUntilIdle();
    EXPECT_EQ(repository->events,
              (QList<RecordedEvent>{{9, QStringLiteral("copy_link"), QStringLiteral("link")}}));
}

} // namespace
