/*
 * Drives the announcements page in a routed test window against a fake service, through paging,
 * failures, the empty state, taps and pull to refresh. A test builds an AnnouncementScreen with a
 * callback that queues the first list reply, waits with shows() until the page reaches the
 * expected state, and then compares the model's rows with what the server recorded. Later replies
 * are queued before the gesture that asks for them, since the click sends the request at once. Row
 * texts count the "加载更多" footer as a row, whereas the model's rows() holds announcements alone.
 */
#include "app/components/notification/local_notification_visual.h"
#include "app/components/notification/notification_states.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/notification/official_announcement_list.h"
#include "app/pages/notification/official_announcements_page.h"
#include "app/viewmodels/notification/official_announcements_state.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat::test {
namespace {

const QString kList = QStringLiteral("/api/v1/announcements");

// Builds one list item, unread and with a fixed summary. Left out, the cover is still sent as an
// empty cover_url, which the page answers with the pictogram of the item's type.
nlohmann::json announcement(qint64 id, const std::string &title, const std::string &type,
                            const std::string &cover = {})
{
    return {{"id", id},           {"title", title},   {"summary", "摘要"},
            {"cover_url", cover}, {"is_read", false}, {"announcement_type", type}};
}

// Both paging fields come from the same optional, so they cannot disagree: "c2" gives has_more
// true and next_cursor "c2", while no value gives false and null.
nlohmann::json pageOf(nlohmann::json items, std::optional<std::string> next = std::nullopt)
{
    return {{"items", std::move(items)},
            {"has_more", next.has_value()},
            {"next_cursor", next ? nlohmann::json(*next) : nlohmann::json(nullptr)}};
}

// The announcements page in a routed window against the loopback service.
class AnnouncementScreen : public RoutedPageScreen
{
public:
    // The callback receives the server itself, so a test can build addresses from its origin. The
    // lambda given to open() refers to prepare, which therefore has to run before this constructor
    // returns.
    explicit AnnouncementScreen(const std::function<void(FakeRestServer &)> &prepare)
    {
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{
                        .path = AppRoutes::notifications,
                        .builder =
                            [&c](const RouteState &) { return new OfficialAnnouncementsPage(c); }},
                    Route{.path = QStringLiteral("/announcements/:announcement_id"),
                          .builder =
                              [](const RouteState &state) {
                                  // The detail route is a bare label showing the URI it was opened
                                  // with, so a test can read the announcement id that reached the
                                  // router.
                                  auto *label = new QLabel(state.uri);
                                  label->setObjectName(QStringLiteral("announcement-detail"));
                                  return label;
                              }},
                };
            },
            QSize(390, 720));
        open(AppRoutes::officialAnnouncementsPath(), [&] { prepare(server); });
    }

    // May be null until the page is up. list() and model() dereference it unchecked, so wait for
    // shows() before using them or the row helpers.
    OfficialAnnouncementsPage *announcements() const { return page<OfficialAnnouncementsPage>(); }
    OfficialAnnouncementListView *list() const { return announcements()->listView(); }
    OfficialAnnouncementModel *model() const { return list()->announcementModel(); }

    // Reads what assistive tools would read for each row, footer included: two announcements with
    // a next cursor give three texts.
    QStringList rowTexts() const
    {
        QStringList out;
        for (int row = 0; row < model()->rowCount(); ++row)
            out << model()->index(row).data(Qt::AccessibleTextRole).toString();
        return out;
    }

    void clickRow(int row)
    {
        // visualRect() is in viewport coordinates, so the click must go to the viewport rather
        // than the list. The row has to be scrolled into view, or its centre lies outside the
        // widget.
        const QRect rect = list()->visualRect(model()->index(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }

    void pull()
    {
        // A pull is imitated by a wheel turn upwards while the list is at its top: 480 is four
        // standard notches of 120. The event carries the same point in local and global
        // coordinates.
        const QPointF at(list()->viewport()->rect().center());
        QWheelEvent wheel(at, list()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 480),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list()->viewport(), &wheel);
        settle();
    }
};

// False while there is no page yet, which lets waitFor() poll it from the moment the window opens.
bool shows(const AnnouncementScreen &screen, OfficialAnnouncementsPage::Shown shown)
{
    return screen.announcements() && screen.announcements()->shown() == shown;
}

// A single flat colour, so a pixel taken anywhere in the drawn cover has a known value however the
// image is scaled or cropped.
QByteArray pngOf(QColor color)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(OfficialAnnouncementsPage, ListsTilesAndAppendsPagesWithoutRepeatsUntilTheLast)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        server.on("GET", "/cover.png",
                  FakeReply::raw(200, pngOf(QColor(0x2C, 0x8F, 0xA3)), "image/png"));
        server.enqueue(
            "GET", kList,
            FakeReply::envelope(pageOf({announcement(1, "平台规则更新", "platform",
                                                     server.origin().toStdString() + "/cover.png"),
                                        announcement(2, "冬季活动开启", "activity")},
                                       "c2")));
    });
    ASSERT_TRUE(
        screen.waitFor([&] { return shows(screen, OfficialAnnouncementsPage::Shown::list); }));
    EXPECT_EQ(screen.rowTexts(), QStringList({"平台规则更新", "冬季活动开启", "加载更多"}));
    // The first request must leave the cursor out altogether, not send an empty one.
    EXPECT_FALSE(screen.server.requestsTo("GET", kList).front().query.hasQueryItem("cursor"));

    // A held reply keeps the request pending, which gives the test time to see the loading footer
    // and tap it again.
    screen.server.enqueue("GET", kList, FakeReply::held());
    screen.clickRow(2);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_EQ(screen.rowTexts().last(), "加载中…");
    screen.clickRow(2); // a second tap while it loads asks nothing
    // Two requests: the first page and the held one.
    EXPECT_EQ(screen.server.count("GET", kList), 2);
    EXPECT_EQ(screen.server.requestsTo("GET", kList).last().query.queryItemValue("cursor"), "c2");

    // Item 2 comes again in this page, so two rows plus two items make three rows, not four. The
    // new cursor "c3" keeps the footer.
    screen.server.release(FakeReply::envelope(pageOf(
        {announcement(2, "冬季活动开启", "activity"), announcement(3, "安全提示", "security")},
        "c3")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.model()->rows().size() == 3; }));
    EXPECT_EQ(screen.rowTexts(),
              QStringList({"平台规则更新", "冬季活动开启", "安全提示", "加载更多"}))
        << "the repeated announcement is not shown twice";

    // No next cursor is given here, so has_more is false and the footer must go. Row 3 is the
    // footer, after announcements 0 to 2.
    screen.server.enqueue("GET", kList,
                          FakeReply::envelope(pageOf({announcement(4, "最后一条", "x")})));
    screen.clickRow(3);
    ASSERT_TRUE(screen.waitFor([&] { return screen.model()->rows().size() == 4; }));
    EXPECT_EQ(screen.rowTexts().last(), "最后一条") << "no footer after the last page";

    // The first tile shows its cover; the others, without one, their type's pictogram.
    const auto pixelInCover = [&](int row) {
        // The tile's rectangle is in viewport coordinates but the picture is of the whole window,
        // hence mapTo(). The sampled point lies 8 pixels inside the cover's top left corner: x is
        // 16 + 8 = 24, and y is the tile's centre less half the cover's side, plus 8.
        const QRect tile = screen.list()->visualRect(screen.model()->index(row));
        // Near the cover's corner, away from where a pictogram is drawn.
        const QPoint corner = screen.list()->viewport()->mapTo(
            &screen.window(),
            QPoint(16 + 8, tile.center().y() - OfficialAnnouncementListView::coverSide / 2 + 8));
        return renderWidget(screen.window(), 1).pixelColor(corner);
    };
    // The cover comes by a request of its own after the list is shown, so its colour has to be
    // waited for.
    ASSERT_TRUE(screen.waitFor([&] { return pixelInCover(0) == QColor(0x2C, 0x8F, 0xA3); }));
    EXPECT_EQ(pixelInCover(1), LocalNotificationVisual::fromType("activity").background);
    saveSnapshots(screen.window(), QStringLiteral("official_announcements_page"));
}

TEST(OfficialAnnouncementsPage, ARepeatedCursorEndsThePagingAndAFailedPageToasts)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        server.enqueue("GET", kList,
                       FakeReply::envelope(pageOf({announcement(1, "第一条", "platform")}, "c1")));
    });
    ASSERT_TRUE(
        screen.waitFor([&] { return shows(screen, OfficialAnnouncementsPage::Shown::list); }));

    // Row 1 is the footer. A failed page must leave it in place, because it is also the way to ask
    // again, as the next click does.
    screen.server.enqueue("GET", kList, FakeReply::envelope({}, 50000, "服务繁忙", 500));
    screen.clickRow(1);
    ASSERT_TRUE(screen.waitFor([&] { return screen.toast() == "加载失败，请稍后重试"; }));
    EXPECT_EQ(screen.rowTexts(), QStringList({"第一条", "加载更多"})) << "the footer stays";

    // The request carried "c1" and the reply names "c1" as its next cursor. Although has_more is
    // true, the footer must go, since following that cursor would fetch the same page for ever.
    screen.server.enqueue(
        "GET", kList, FakeReply::envelope(pageOf({announcement(2, "第二条", "platform")}, "c1")));
    screen.clickRow(1);
    ASSERT_TRUE(screen.waitFor([&] { return screen.model()->rows().size() == 2; }));
    EXPECT_EQ(screen.rowTexts(), QStringList({"第一条", "第二条"}))
        << "a page naming the cursor it was asked with would repeat itself";
}

TEST(OfficialAnnouncementsPage, AFailedFirstPageOffersARetryAndNoItemsShowTheEmptyState)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        server.enqueue("GET", kList, FakeReply::envelope({}, 50000, "服务繁忙", 500));
    });
    ASSERT_TRUE(
        screen.waitFor([&] { return shows(screen, OfficialAnnouncementsPage::Shown::error); }));
    NotificationErrorState *error = screen.announcements()->errorState();
    // The page shows its own wording, not the message in the service's envelope.
    EXPECT_EQ(error->message(), "公告暂时加载失败");
    EXPECT_TRUE(error->isVisible());

    // json::array() is needed for an empty list; a default json value would be sent as null.
    screen.server.enqueue("GET", kList, FakeReply::envelope(pageOf(nlohmann::json::array())));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(
        screen.waitFor([&] { return shows(screen, OfficialAnnouncementsPage::Shown::empty); }));
    EXPECT_EQ(screen.server.count("GET", kList), 2);
    EXPECT_TRUE(screen.announcements()->emptyState()->isVisible());
    saveSnapshots(screen.window(), QStringLiteral("official_announcements_empty"));
}

TEST(OfficialAnnouncementsPage, ATapOpensTheAnnouncementPage)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        server.enqueue("GET", kList,
                       FakeReply::envelope(pageOf({announcement(17, "第一条", "platform")})));
    });
    ASSERT_TRUE(
        screen.waitFor([&] { return shows(screen, OfficialAnnouncementsPage::Shown::list); }));
    screen.clickRow(0);
    auto *detail = screen.router().rootNavigator()->topPage();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->objectName(), "announcement-detail");
    // The text is the URI the route was opened with, so this shows that id 17 reached the path.
    EXPECT_EQ(static_cast<QLabel *>(detail)->text(), AppRoutes::announcementDetailPath(17));
}

TEST(OfficialAnnouncementsPage, PullingReloadsFromTheFirstPageAndDropsAPageAskedForBefore)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        server.enqueue(
            "GET", kList,
            FakeReply::envelope(pageOf({announcement(1, "旧的一条", "platform")}, "c1")));
    });
    ASSERT_TRUE(
        screen.waitFor([&] { return shows(screen, OfficialAnnouncementsPage::Shown::list); }));

    // Leaves a request for the page after "c1" open while the list is reloaded.
    screen.server.enqueue("GET", kList, FakeReply::held());
    screen.clickRow(1);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));

    screen.server.enqueue("GET", kList,
                          FakeReply::envelope(pageOf({announcement(5, "新的一条", "platform"),
                                                      announcement(1, "旧的一条", "platform")},
                                                     "c9")));
    screen.pull();
    // value(0) gives an empty string when there are no rows, so polling is fine even if the list
    // is cleared during the reload.
    ASSERT_TRUE(screen.waitFor([&] { return screen.rowTexts().value(0) == "新的一条"; }));
    EXPECT_EQ(screen.rowTexts(), QStringList({"新的一条", "旧的一条", "加载更多"}));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.announcements()->isRefreshing(); }));

    // The old list's next page arrives late; then the new list's own.
    screen.server.release(
        FakeReply::envelope(pageOf({announcement(2, "过时的下一页", "platform")})));
    // The late page has no next cursor. Were it accepted, it would add its row and also end the
    // paging of the reloaded list, so "c9" would not be asked for.
    screen.server.enqueue("GET", kList,
                          FakeReply::envelope(pageOf({announcement(7, "第七条", "platform")})));
    screen.clickRow(2);
    // At least three, not exactly three: a stray row from the old list then ends the wait and
    // shows up in the comparison below instead of as a timeout.
    ASSERT_TRUE(screen.waitFor([&] { return screen.model()->rows().size() >= 3; }));
    EXPECT_EQ(screen.rowTexts(), QStringList({"新的一条", "旧的一条", "第七条"}))
        << "the page of the old list never reaches the new one";
    EXPECT_EQ(screen.server.requestsTo("GET", kList).last().query.queryItemValue("cursor"), "c9");
}

} // namespace
} // namespace orvat::test
