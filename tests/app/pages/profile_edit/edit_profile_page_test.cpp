// The profile editor over a loopback service, reached from the mine tab:
// the rows, the real sheets, one save seen on the mine tab, the catalogue
// read once, the Sorv number sheet, and a failed first load.
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/mine/mine_profile_header.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/profile_edit/profile_avatar_header.h"
#include "app/components/profile_edit/profile_wheel.h"
#include "app/pages/mine/mine_page.h"
#include "app/pages/profile_edit/edit_profile_page.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// kMe is read for the whole profile and kProfile takes the edits. kSorvId is both read and
// written.
const QString kMe = QStringLiteral("/api/v1/me");
const QString kProfile = QStringLiteral("/api/v1/me/profile");
const QString kRegions = QStringLiteral("/api/v1/profile-options/china-regions");
const QString kSorvId = QStringLiteral("/api/v1/me/sorv-id");

// The version comes back as the If-Match header of a save, so 3 here is what the tests expect
// there. Region and occupation are absent, which the form shows as 未设置.
json profileJson(const char *nickname = "米拉", int version = 3)
{
    return {{"id", 42},
            {"sorv_handle", "mira_2024"},
            {"status", "normal"},
            {"profile",
             {{"nickname", nickname},
              {"bio", "拍城市夜景"},
              {"gender", "female"},
              {"birthday", "1995-04-03"},
              {"version", version}}},
            {"statistics", json::object()},
            {"creator", json::object()},
            {"creator_application", {{"status", "none"}}},
            {"capabilities", json::object()}};
}

// A small catalogue of three levels. 北京市 has a city of the same name with two districts, while 东莞市
// has no children key, which covers the empty district wheel. The extra braces around a single
// city keep it a one-element array instead of an object.
json regionsJson()
{
    return {{"version", "1"},
            {"scope", "cn"},
            {"provinces",
             {{{"code", "110000"},
               {"name", "北京市"},
               {"children",
                {{{"code", "110100"},
                  {"name", "北京市"},
                  {"children",
                   {{{"code", "110101"}, {"name", "东城区"}},
                    {{"code", "110102"}, {"name", "西城区"}}}}}}}},
              {{"code", "440000"},
               {"name", "广东省"},
               {"children", {{{"code", "441900"}, {"name", "东莞市"}}}}}}}};
}

// Runs the mine tab and the editor as two routes of one app, so a save can be followed from the
// form back to the tab. Opening always starts at the mine tab, and each test then goes on to the
// editor.
class EditProfileScreen : public RoutedPageScreen
{
public:
    explicit EditProfileScreen(std::optional<FakeReply> me = FakeReply::envelope(profileJson()),
                               QSize size = {390, 820})
    {
        // Set before open(), so that the first read of the profile already meets it. An empty `me`
        // registers no answer.
        if (me)
            server.on("GET", kMe, *me);
        build({},
              [](ProviderContainer &) {
                  return std::vector<RouteEntry>{
                      Route{.path = QStringLiteral("/mine"),
                            .builder = [](const RouteState &) { return new MinePage; }},
                      Route{.path = QStringLiteral("/mine/edit-profile"),
                            .builder = [](const RouteState &) { return new EditProfilePage; }}};
              },
              size);
        // The editor is later pushed on top of this route, which is where a successful save
        // returns to.
        open(QStringLiteral("/mine"), {});
        advance(400ms);
    }

    EditProfilePage *editor() const { return page<EditProfilePage>(); }
    // Searches the whole window, sheets included, by object name. Null means that the widget does
    // not exist at that moment, which the tests use to tell when a sheet has opened or gone.
    template <typename W> W *find(const char *name)
    {
        return window().findChild<W *>(QString::fromLatin1(name));
    }
    // Opens the editor from the mine tab's entry and waits for its form.
    bool openEditor()
    {
        // The entry button may appear only after the tab has been built, so it is awaited before
        // the tap.
        if (!waitFor([this] { return find<QPushButton>("mine-edit-profile-entry") != nullptr; }))
            return false;
        tap(find<QPushButton>("mine-edit-profile-entry"));
        advance(600ms);
        // The clock is advanced inside the condition: replies arrive in real time, but animations
        // and timers move only with advance(). The form's visibility is the test, since the page
        // exists before its profile has loaded.
        return waitFor([this] {
            advance(50ms);
            return editor() && editor()->form()->isVisible();
        });
    }
    // The widget must not be null, as its centre is read here. The click is sent to the widget
    // itself, in its own coordinates.
    static void tap(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Taps `widget` and lets the sheet it opens slide in.
    void tapAndSettle(QWidget *widget)
    {
        tap(widget);
        advance(400ms);
    }
};

} // namespace

TEST(EditProfilePage, TheMineEntryOpensTheFilledForm)
{
    EditProfileScreen screen;
    ASSERT_TRUE(screen.openEditor());
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/edit-profile"));
    EditProfilePage *page = screen.editor();
    // The values come from profileJson(), with the gender turned from "female" into its label.
    EXPECT_EQ(page->nicknameRow()->value(), QStringLiteral("米拉"));
    EXPECT_EQ(page->sorvIdRow()->value(), QStringLiteral("mira_2024"));
    EXPECT_EQ(page->bioRow()->value(), QStringLiteral("拍城市夜景"));
    EXPECT_EQ(page->genderRow()->value(), QStringLiteral("女"));
    EXPECT_EQ(page->birthdayRow()->value(), QStringLiteral("1995-04-03"));
    EXPECT_EQ(page->regionRow()->value(), QStringLiteral("未设置"));
    EXPECT_EQ(page->occupationRow()->value(), QStringLiteral("未设置"));
    EXPECT_TRUE(page->saveAction()->isEnabled());

    // The avatar header is a custom widget, so what a screen reader is told about it is checked
    // through its accessible interface.
    QAccessibleInterface *avatar = QAccessible::queryAccessibleInterface(page->avatarHeader());
    EXPECT_EQ(avatar->role(), QAccessible::Button);
    EXPECT_EQ(avatar->text(QAccessible::Name), QStringLiteral("更换头像"));
    EXPECT_EQ(avatar->text(QAccessible::Description), QStringLiteral("选择图片文件"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page->nicknameRow())->text(QAccessible::Name),
              QStringLiteral("昵称"));
    saveSnapshots(screen.window(), QStringLiteral("edit_profile_page"));
}

TEST(EditProfilePage, ANicknameEditedInItsSheetIsSavedAndShownOnTheMineTab)
{
    EditProfileScreen screen;
    screen.server.on("PATCH", kProfile, [](const RecordedRequest &request) {
        json saved = profileJson("米拉🐱", 4);
        // Echoes the nickname that was sent, so the name seen later on the mine tab proves what
        // the request held. The version moves from 3 to 4 as after a real save.
        saved["profile"]["nickname"] = request.jsonBody().value("nickname", "");
        return FakeReply::envelope(saved);
    });
    ASSERT_TRUE(screen.openEditor());
    screen.tapAndSettle(screen.editor()->nicknameRow());
    // Looked up after the tap, because the sheet's widgets do not exist before it.
    auto *field = screen.find<QLineEdit>("profile-text-sheet-field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("米拉"));
    auto *counter = screen.find<QLabel>("profile-text-sheet-counter");
    EXPECT_EQ(counter->text(), QStringLiteral("2/20"));
    saveSnapshots(screen.window(), QStringLiteral("edit_profile_nickname_sheet"));

    // An emoji with a skin tone counts one; past 20 nothing more is taken.
    field->setText(QStringLiteral("  米拉👍🏽 "));
    // Two blanks, two characters, one emoji and one blank make 6. The counter includes the outer
    // blanks, which are trimmed on confirming.
    EXPECT_EQ(counter->text(), QStringLiteral("6/20"));
    field->setText(QString(25, QLatin1Char('a')));
    EXPECT_EQ(field->text(), QString(20, QLatin1Char('a')));
    field->setText(QStringLiteral("   "));
    // Blanks alone leave nothing after trimming, so they cannot be confirmed.
    EXPECT_FALSE(screen.find<QPushButton>("profile-text-sheet-confirm")->isEnabled());
    field->setText(QStringLiteral("  米拉🐱 "));
    screen.tap(screen.find<QPushButton>("profile-text-sheet-confirm"));
    screen.advance(400ms);
    // Confirming the sheet changes the form's row and trims the text. The server hears of it only
    // through the save action.
    EXPECT_EQ(screen.editor()->nicknameRow()->value(), QStringLiteral("米拉🐱"));
    EXPECT_EQ(screen.server.count("PATCH", kProfile), 0) << "nothing is saved before 保存";

    screen.tap(screen.editor()->saveAction());
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("PATCH", kProfile) == 1; }));
    const RecordedRequest patch = screen.server.requestsTo("PATCH", kProfile).front();
    // The version loaded with the profile, in the quotes that an entity tag requires. It ties the
    // save to the state the form was filled from.
    EXPECT_EQ(patch.header("if-match"), QByteArray("\"3\""));
    EXPECT_EQ(patch.jsonBody()["nickname"], "米拉🐱");
    // The fields that were not touched are sent as well, with their loaded values.
    EXPECT_EQ(patch.jsonBody()["gender"], "female");
    EXPECT_EQ(patch.jsonBody()["birthday"], "1995-04-03");
    // The page closes itself after the reply, so the route is awaited while the clock moves its
    // transition along.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.router().location() == QStringLiteral("/mine");
    }));
    EXPECT_EQ(screen.toast(), QStringLiteral("个人资料已更新"));
    auto *header = screen.window().findChild<MineProfileHeader *>();
    ASSERT_NE(header, nullptr);
    // The header on the tab beneath has to follow the saved profile without being opened again.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return header->nicknameLabel()->accessibleName() == QStringLiteral("米拉🐱");
    }));
}

TEST(EditProfilePage, TheRegionSheetReadsTheCatalogueOnceAndTurnsItsWheels)
{
    EditProfileScreen screen;
    // The catalogue is answered before the first tap on the row, as opening the sheet is what
    // reads it.
    screen.server.on("GET", kRegions, FakeReply::envelope(regionsJson()));
    ASSERT_TRUE(screen.openEditor());
    MineSettingRow *row = screen.editor()->regionRow();
    // Opened three times to show that the catalogue is kept: the request count after the loop must
    // still be 1.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        screen.tapAndSettle(row);
        ASSERT_TRUE(screen.waitFor([&] {
            screen.advance(50ms);
            return screen.find<QWidget>("profile-region-sheet") != nullptr;
        }));
        // The wheels are numbered from the widest level to the narrowest. They belong to the sheet
        // now open, so they are looked up again in each pass.
        auto *province = screen.find<ProfileWheel>("profile-wheel-0");
        auto *city = screen.find<ProfileWheel>("profile-wheel-1");
        auto *district = screen.find<ProfileWheel>("profile-wheel-2");
        ASSERT_TRUE(province && city && district);
        // The wheels are turned in the first pass only. The later passes confirm at once, and the
        // final value shows that the sheet reopens on the region already chosen.
        if (i == 0) {
            screen.advance(400ms);
            EXPECT_EQ(province->currentText(), QStringLiteral("北京市"));
            saveSnapshots(screen.window(), QStringLiteral("edit_profile_region_sheet"));
            // Down to 广东省: its one city has no districts.
            province->setFocus();
            // One step down the provinces refills both wheels to its right.
            QTest::keyClick(province, Qt::Key_Down);
            EXPECT_EQ(city->currentText(), QStringLiteral("东莞市"));
            EXPECT_TRUE(district->items().isEmpty());
            // Going back up restores the districts of 北京市, and End then picks the last of the two.
            QTest::keyClick(province, Qt::Key_Up);
            QTest::keyClick(district, Qt::Key_End);
            EXPECT_EQ(district->currentText(), QStringLiteral("西城区"));
        }
        screen.tap(screen.find<QPushButton>("profile-wheel-sheet-confirm"));
        screen.advance(400ms);
        // Waits for the old sheet to be gone; otherwise the next pass could find it and take it
        // for the new one.
        ASSERT_TRUE(screen.waitFor([&] {
            screen.advance(50ms);
            return screen.find<QWidget>("profile-region-sheet") == nullptr;
        }));
    }
    EXPECT_EQ(screen.server.count("GET", kRegions), 1);
    // The city has the same name as its province and is shown once, so three levels give two
    // words.
    EXPECT_EQ(row->value(), QStringLiteral("北京市 西城区"));
}

TEST(EditProfilePage, TheSorvNumberSheetConfirmsAndAppliesTheNewNumber)
{
    EditProfileScreen screen;
    // Only the reply to the GET allows a change. The reply to the PUT below brings the new number
    // and profile version 4, which are checked at the end.
    screen.server.on("GET", kSorvId,
                     FakeReply::envelope(json{{"sorv_id", "mira_2024"},
                                              {"can_change", true},
                                              {"cooldown_days", 180},
                                              {"profile_version", 3}}));
    screen.server.on("PUT", kSorvId,
                     FakeReply::envelope(json{{"sorv_id", "mira_new"},
                                              {"can_change", false},
                                              {"profile_version", 4}}));
    ASSERT_TRUE(screen.openEditor());
    screen.tapAndSettle(screen.editor()->sorvIdRow());
    // The sheet reads the current number before it fills the field, so the wait is for the text
    // and not just for the widget.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        auto *field = screen.find<QLineEdit>("sorv-id-sheet-field");
        return field && field->isVisible() && field->text() == QStringLiteral("mira_2024");
    }));
    screen.advance(400ms);
    EXPECT_EQ(screen.find<QLabel>("sorv-id-sheet-title")->text(), QStringLiteral("修改 Sorv 号"));
    saveSnapshots(screen.window(), QStringLiteral("edit_profile_sorv_id_sheet"));

    auto *field = screen.find<QLineEdit>("sorv-id-sheet-field");
    // Breaks the rule twice: five characters where at least six are needed, and a digit in front.
    field->setText(QStringLiteral("9mira"));
    screen.tap(screen.find<QPushButton>("sorv-id-sheet-button"));
    screen.advance(100ms);
    EXPECT_EQ(screen.find<QLabel>("sorv-id-sheet-error")->text(),
              QStringLiteral("请使用 6～20 位字母、数字或下划线，并以字母开头"));

    // Eight characters that begin with a letter, so the number keeps the rule.
    field->setText(QStringLiteral("mira_new"));
    screen.tap(screen.find<QPushButton>("sorv-id-sheet-button"));
    screen.advance(400ms);
    // A valid number leads to a confirmation first. No PUT may be sent until it is accepted, which
    // the count of 0 below checks.
    auto *accept = screen.find<QPushButton>("sorv-id-confirm-accept");
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), QStringLiteral("确认修改"));
    EXPECT_EQ(screen.find<QPushButton>("sorv-id-confirm-cancel")->text(), QStringLiteral("再想想"));
    EXPECT_TRUE(screen.find<QLabel>("sorv-id-sheet-error")->text().isEmpty())
        << "a number that keeps the rule clears the rule's message";
    saveSnapshots(screen.window(), QStringLiteral("edit_profile_sorv_id_confirm"));
    EXPECT_EQ(screen.server.count("PUT", kSorvId), 0);
    screen.tap(accept);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("PUT", kSorvId) == 1; }));
    const json body = screen.server.requestsTo("PUT", kSorvId).front().jsonBody();
    EXPECT_EQ(body["sorv_id"], "mira_new");
    // The number being replaced goes along with the new one, taken from what the sheet had read.
    EXPECT_EQ(body["expected_current_id"], "mira_2024");
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.editor()->sorvIdRow()->value() == QStringLiteral("mira_new");
    }));
    EXPECT_EQ(screen.toast(), QStringLiteral("Sorv 号已更新，好友和聊天记录都还在"));
    // The version from the PUT reply has to reach the shared view model, which until then held the
    // 3 of the first load.
    EXPECT_EQ(screen.container().read(mineViewModelProvider).value().profileVersion, 4);
}

TEST(EditProfilePage, AFailedFirstLoadOffersAReload)
{
    // The first read of the profile fails, so the editor starts with nothing to fill its form.
    EditProfileScreen screen(FakeReply::envelope(nullptr, 40000, QStringLiteral("暂不可用"), 400));
    // Either outcome on the mine tab will do here. What matters is that the first read is over
    // before the editor opens.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.find<QPushButton>("mine-edit-profile-entry") != nullptr ||
               screen.container().read(mineViewModelProvider).hasError();
    }));
    // Pushed by path and not through the entry button, which the failed tab may not show.
    screen.router().push(QStringLiteral("/mine/edit-profile"));
    screen.advance(600ms);
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.editor() && screen.editor()->errorView()->isVisible();
    }));
    EXPECT_FALSE(screen.editor()->saveAction()->isEnabled());
    EXPECT_FALSE(screen.editor()->form()->isVisible());

    // Replaces the failing answer before the reload is tapped, so the second read succeeds.
    screen.server.on("GET", kMe, FakeReply::envelope(profileJson()));
    screen.tap(screen.find<QPushButton>("edit-profile-reload"));
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        // The same page recovers in place: the form takes over and is filled from the new reply.
        return screen.editor()->form()->isVisible();
    }));
    EXPECT_EQ(screen.editor()->nicknameRow()->value(), QStringLiteral("米拉"));
}
