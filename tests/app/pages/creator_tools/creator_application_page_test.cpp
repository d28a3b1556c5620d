// "成为UP主" over a loopback service: what each status shows, the portfolio
// uploads, the form's checks, and one idempotency key per form content.
#include "app/components/common/overlay/orvat_toast.h"
#include "app/pages/creator_application/creator_access_gate.h"
#include "app/pages/creator_application/creator_application_page.h"
#include "creator_tools_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Walks the creator application from the latest status through the form to the request that is
// sent. ApplicationScreen answers the two reads, opens the page and waits until it has left its
// loading state, so a test can look at page() at once. Pictures come from a scripted picker whose
// answers must be queued before the add tile is tapped, and the server records each request for
// the checks on keys and bodies. The last test uses the plain CreatorToolsScreen to see a
// non-creator stopped at the gate of another tool.
const QString kLatest = QStringLiteral("/api/v1/me/creator-applications/latest");
const QString kCreate = QStringLiteral("/api/v1/me/creator-applications");

json catalogue()
{
    return json::array(
        {{{"code", "culture"},
          {"name", "文化艺术"},
          {"interests", {{{"id", "501"}, {"name", "看展"}}, {{"id", "502"}, {"name", "摄影"}}}}}});
}

class ApplicationScreen : public CreatorToolsScreen
{
public:
    // The replies are registered before show(), because opening the route makes the page ask for
    // them. The default status "none" gives an empty form.
    explicit ApplicationScreen(json latest = {{"status", "none"}})
        : CreatorToolsScreen(false)
    {
        server.on("GET", kLatest, FakeReply::envelope(latest));
        server.on("GET", QStringLiteral("/api/v1/interest-categories"),
                  FakeReply::envelope(catalogue()));
        show(QStringLiteral("/mine/creator-application"));
        waitUntilShown(
            [this] { return page() && page()->shown() != CreatorApplicationPage::Shown::loading; });
    }
    CreatorApplicationPage *page() const { return find<CreatorApplicationPage>(); }
    // Hidden labels are left out, so a text found here is one the user can see. The const_cast is
    // there because window() is not a const method.
    QStringList labels() const
    {
        QStringList texts;
        for (QLabel *label :
             const_cast<ApplicationScreen *>(this)->window().findChildren<QLabel *>()) {
            if (label->isVisible())
                texts << label->text();
        }
        return texts;
    }
};

TEST(CreatorApplicationPage, PendingShowsOnlyTheStatusAndARejectedOnePrefillsTheForm)
{
    {
        // The inner scope destroys this screen, with its server and window, before the second one
        // is built.
        ApplicationScreen screen({{"status", "pending"}, {"intro", "我拍城市"}});
        EXPECT_EQ(screen.page()->shown(), CreatorApplicationPage::Shown::status);
        EXPECT_EQ(screen.page()->submitButton(), nullptr);
        EXPECT_NE(screen.find<QWidget>(QStringLiteral("creator-application-pending")), nullptr);
        saveSnapshots(screen.window(), QStringLiteral("creator_application_pending"));
    }
    // A rejection leads back to the form, not to a status view: the old intro and interest 502 are
    // filled in, and the note is shown behind its "审核说明：" prefix.
    ApplicationScreen screen({{"status", "rejected"},
                              {"intro", "记录城市里的咖啡馆和展览"},
                              {"review_reason_note", "作品数量不足"},
                              {"main_interests", {{{"id", "502"}, {"name", "摄影"}}}}});
    ASSERT_EQ(screen.page()->shown(), CreatorApplicationPage::Shown::form);
    EXPECT_EQ(screen.page()->introField()->toPlainText(),
              QStringLiteral("记录城市里的咖啡馆和展览"));
    EXPECT_EQ(screen.page()->chosenInterests(), QStringList{QStringLiteral("502")});
    EXPECT_TRUE(screen.labels().contains(QStringLiteral("审核说明：作品数量不足")));
    saveSnapshots(screen.window(), QStringLiteral("creator_application_rejected"));
}

TEST(CreatorApplicationPage, PortfolioUploadsStopAtSixAndSkipOversizedPictures)
{
    ApplicationScreen screen;
    ASSERT_EQ(screen.page()->shown(), CreatorApplicationPage::Shown::form);
    screen.picker->answers.enqueue(
        {ScriptedPicker::picture("a.png"), ScriptedPicker::picture("b.png")});
    tap(screen.page()->addImageTile());
    ASSERT_TRUE(
        screen.waitUntilShown([&] { return screen.page()->portfolioAssetIds().size() == 2; }));

    // Eight chosen with two held: four more go up, whatever the dialog gave.
    QList<PickedImage> eight;
    for (int i = 0; i < 8; ++i)
        eight << ScriptedPicker::picture(QStringLiteral("p%1.png").arg(i));
    // The picker hands over all eight although it was asked for 6 - 2 = 4, so the page has to cut
    // the list itself. Uploads then stand at 2 + 4 = 6.
    screen.picker->answers.enqueue(eight);
    tap(screen.page()->addImageTile());
    ASSERT_TRUE(screen.waitUntilShown([&] { return !screen.page()->uploading(); }));
    EXPECT_EQ(screen.picker->asks.last().limit, 4);
    EXPECT_EQ(screen.picker->asks.last().request.quality, 88);
    EXPECT_EQ(screen.uploads, 6);
    EXPECT_EQ(screen.page()->portfolioAssetIds().size(), 6);
    EXPECT_EQ(screen.page()->addImageTile(), nullptr) << "no add tile with six held";
    saveSnapshots(screen.window(), QStringLiteral("creator_application_portfolio"));

    screen.page()->removeImage(0);
    // Gives the page time to bring back the add tile, which was null with six held and is tapped
    // next.
    screen.advance(50ms);
    // Five are held, so there is room for one. The first picture has 11,000,000 bytes, above 10 *
    // 1024 * 1024 = 10,485,760, and must be skipped without using up that place. The second then
    // becomes upload 7, whose id is "asset-7".
    screen.picker->answers.enqueue(
        {ScriptedPicker::picture("/photos/big.jpg", QByteArray(11 * 1000 * 1000, 'x')),
         ScriptedPicker::picture("next.png")});
    tap(screen.page()->addImageTile());
    ASSERT_TRUE(screen.waitUntilShown([&] { return !screen.page()->uploading(); }));
    EXPECT_EQ(screen.uploads, 7) << "the next picture still goes up";
    EXPECT_EQ(screen.page()->portfolioAssetIds().last(), QStringLiteral("asset-7"));
}

TEST(CreatorApplicationPage, OversizedPictureSaysSoByItsName)
{
    ApplicationScreen screen;
    // One byte over 10 MiB, so the limit can't be any higher than 10,485,760 bytes. The toast
    // names the file without its folder.
    screen.picker->answers.enqueue(
        {ScriptedPicker::picture("/photos/big.jpg", QByteArray(10 * 1024 * 1024 + 1, 'x'))});
    tap(screen.page()->addImageTile());
    ASSERT_TRUE(screen.waitUntilShown([&] { return !screen.page()->uploading(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("big.jpg 超过 10 MB，已跳过"));
    EXPECT_EQ(screen.uploads, 0);
}

TEST(CreatorApplicationPage, ARetryAfterALostAnswerKeepsItsKeyAndAChangeMakesANewOne)
{
    ApplicationScreen screen({{"status", "rejected"},
                              {"intro", "记录城市里的咖啡馆和展览"},
                              {"main_interests", {{{"id", "502"}, {"name", "摄影"}}}}});
    CreatorApplicationPage *page = screen.page();
    // Nine characters with three spaces around them make twelve. The form must trim before it
    // counts, or this intro would pass the minimum of ten.
    page->introField()->setPlainText(QStringLiteral("  九个字的创作简介啊 "));
    tap(page->submitButton());
    screen.advance(50ms);
    EXPECT_EQ(screen.toast(), QStringLiteral("创作简介至少填写 10 个字"));
    EXPECT_EQ(screen.server.count("POST", kCreate), 0);

    page->introField()->setPlainText(QStringLiteral("记录城市里的咖啡馆和展览"));
    // One 502 for each of the next two attempts. After such an answer the page can't know whether
    // the application was stored, which is why the retry has to carry the same key.
    screen.server.enqueue("POST", kCreate, FakeReply::raw(502));
    screen.server.enqueue("POST", kCreate, FakeReply::raw(502));
    tap(page->submitButton());
    // The count rises when the request arrives, before the page has handled the answer. Waiting
    // for submitting() to end as well keeps the next tap from falling into the running attempt.
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return screen.server.count("POST", kCreate) == 1 && !page->submitting(); }));
    tap(page->submitButton());
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return screen.server.count("POST", kCreate) == 2 && !page->submitting(); }));
    // One full stop more is enough to make the content different, and so to need a new key.
    page->introField()->setPlainText(QStringLiteral("记录城市里的咖啡馆和展览。"));
    screen.server.on("POST", kCreate, FakeReply::envelope({{"status", "pending"}, {"id", "9"}}));
    tap(page->submitButton());
    ASSERT_TRUE(screen.waitUntilShown([&] { return screen.server.count("POST", kCreate) == 3; }));

    const auto sent = screen.server.requestsTo("POST", kCreate);
    // A missing header becomes an empty key. Two missing keys would compare equal, so the first
    // key is checked for content before the comparison.
    const auto key = [&](int i) {
        return sent[i].header("idempotency-key").value_or(QByteArray());
    };
    EXPECT_FALSE(key(0).isEmpty());
    EXPECT_EQ(key(1), key(0)) << "the same form again: the service can tell it is a retry";
    EXPECT_NE(key(2), key(0)) << "another intro is another application";
    EXPECT_EQ(sent[2].jsonBody()["intro"], "记录城市里的咖啡馆和展览。");
    EXPECT_EQ(sent[2].jsonBody()["interest_ids"], json::array({"502"}));
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return screen.toast() == QStringLiteral("申请已提交，等待平台审核"); }));
}

TEST(CreatorApplicationPage, ADoubleTapSendsOneApplication)
{
    ApplicationScreen screen({{"status", "rejected"},
                              {"intro", "记录城市里的咖啡馆和展览"},
                              {"main_interests", {{{"id", "502"}, {"name", "摄影"}}}}});
    // The held answer keeps the first request open, so the second submit() falls into it.
    screen.server.on("POST", kCreate, FakeReply::held());
    // Calls submit() directly, so the guard has to be in the method itself; a disabled button
    // would not help here.
    screen.page()->submit();
    screen.page()->submit();
    ASSERT_TRUE(screen.waitUntilShown([&] { return screen.server.heldCount() == 1; }))
        << screen.toast().toStdString();
    // Leaves time for a late second request to arrive before they are counted.
    screen.advance(200ms);
    EXPECT_EQ(screen.server.requestsTo("POST", kCreate).size(), 1);
}

TEST(CreatorAccessGate, ANonCreatorSeesTheNoticeAndGoesBackToMine)
{
    CreatorToolsScreen screen(false);
    // The tool's data has an answer, so if the gate did let the page load, the request would be
    // counted below.
    screen.server.on("GET", QStringLiteral("/api/v1/me/creator-homepage"),
                     FakeReply::envelope(json::object()));
    screen.show(QStringLiteral("/mine/creator-homepage"));
    auto *gate = screen.find<CreatorAccessGate>();
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(screen.waitUntilShown([&] { return gate->access() == CreatorAccess::refused; }));
    EXPECT_EQ(gate->page(), nullptr) << "the tool is never made";
    EXPECT_EQ(screen.server.count("GET", QStringLiteral("/api/v1/me/creator-homepage")), 0);
    saveSnapshots(screen.window(), QStringLiteral("creator_access_notice"));
    // The gate offers its own way out, since there is no tool page behind it to go back from.
    tap(gate->backToMineButton());
    screen.advance(400ms);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine"));
}

} // namespace
