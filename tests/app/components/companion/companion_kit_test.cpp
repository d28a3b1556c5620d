/*
 * Exercises the companion widgets, the Beijing time helpers and the dialogs through what a user or
 * a screen reader would meet: rendered pixels, accessible names, typed keys and clicks. Plain
 * widgets are built on the stack and asked for their state, mostly without being shown. The button
 * tests install the app theme first and then sample colours from a rendered image. The dialog
 * tests start a dialog task inside a TaskProbe, find the open dialog in the overlay layer, press
 * its buttons and read the probe once it is done. Between two dialogs they call finishTransitions,
 * and the dialog is looked up afresh each time.
 */
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/common/pickers/orvat_time_picker.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_cover.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_pick_time.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion/companion_step_strip.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Reads an ISO string as a UTC instant. The strings passed in end in Z; without a zone Qt would
// take them as local time and the expected values would shift with the machine's zone.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Puts each address both to the static check and to a built cover, so the rule and the widget that
// applies it cannot drift apart. An address that passes must also reach the image unchanged,
// upper-case scheme included.
TEST(CompanionCover, LoadsOnlyHttpsAddressesWithAHost)
{
    const struct
    {
        const char *url;
        bool loads;
    } cases[] = {
        {"https://img.example.com/a.jpg", true},
        {"http://img.example.com/a.jpg", false}, // plain web scheme: never a request
        {"/uploads/a.jpg", false},               // relative
        {"uploads/a.jpg", false},
        {"", false},
        {"HTTPS://img.example.com/a.jpg", true}, // the parser lower-cases the scheme
        {"https:///a.jpg", false},               // no host
        {"ftp://img.example.com/a.jpg", false},
        {"assets/images/cover.png", false}, // a packaged asset is not a cover
    };
    for (const auto &c : cases) {
        const QString url = QString::fromUtf8(c.url);
        EXPECT_EQ(CompanionCover::acceptsImageUrl(url), c.loads) << c.url;
        CompanionCover cover(QStringLiteral("shanghai_disney"), url, 120);
        EXPECT_EQ(cover.image() != nullptr, c.loads) << c.url;
        // The cover is never shown, so isVisible() would be false here in any case. isVisibleTo
        // asks whether the landscape would appear if its cover did, which is what tells a hidden
        // fallback from a used one.
        if (!c.loads)
            EXPECT_TRUE(cover.landscape()->isVisibleTo(&cover)) << c.url;
        else
            EXPECT_EQ(cover.image()->address(), url);
    }
}

TEST(CompanionCover, IsNamedForAssistiveTechnologyAndRoundedByMode)
{
    // The constructor takes the height before the width: 160, 200 gives a size hint 200 wide and
    // 160 high. Swapping them compiles without complaint.
    CompanionCover full(QStringLiteral("city_walk"), QString(), 160, 200);
    // The last argument selects the compact mode, and the corner radius follows that flag: 12 here
    // against 16 for the cover above.
    CompanionCover compact(QStringLiteral("city_walk"), QString(), 64, 64, true);
    EXPECT_EQ(full.accessibleName(), QStringLiteral("服务配图"));
    EXPECT_EQ(full.cornerRadius(), 16);
    EXPECT_EQ(compact.cornerRadius(), 12);
    EXPECT_EQ(full.sizeHint(), QSize(200, 160));
}

// drawCount belongs to one widget and rises when it has to fetch a picture, not when it is
// painted. Three renders with an unchanged type therefore leave it at 1.
TEST(ServiceLandscape, DrawsAgainOnlyWhenTheServiceTypeChanges)
{
    ServiceLandscape landscape(QStringLiteral("shanghai_disney"));
    landscape.resize(160, 90);
    QImage first(landscape.size(), QImage::Format_ARGB32_Premultiplied);
    landscape.render(&first);
    landscape.render(&first);
    // Setting the type it already has must not throw the held picture away; if it did, the next
    // render would bring the count to 2.
    landscape.setServiceType(QStringLiteral("shanghai_disney"));
    landscape.render(&first);
    EXPECT_EQ(landscape.drawCount(), 1);

    landscape.setServiceType(QStringLiteral("city_walk"));
    // Same size and format as the first image, so only the service type can account for a
    // difference between the two.
    QImage second(landscape.size(), QImage::Format_ARGB32_Premultiplied);
    landscape.render(&second);
    EXPECT_EQ(landscape.drawCount(), 2);
    EXPECT_NE(first, second) << "towers only for shanghai_disney";
}

// Follows the shared picture cache through its key, made of type, size and pixel ratio, and then
// through its size bound. Each step changes one part of the key and checks by how much the shared
// counter moved.
TEST(ServiceLandscape, SharesPicturesByTypeSizeAndPixelRatioWithinABound)
{
    // A size no other test draws, so the shared cache starts without it.
    const QSize size(131, 77);
    // The target has size times ratio real pixels and is marked with that ratio, so the widget
    // still paints a logical 131 by 77 area. At ratio 2 the image is 262 by 154 pixels.
    const auto render = [&](ServiceLandscape &landscape, qreal ratio) {
        landscape.resize(size);
        QImage target(size * ratio, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        landscape.render(&target);
        return target;
    };
    // The counter is static and other tests in the same process move it too, so the checks below
    // compare with this starting value and not with zero.
    const int before = ServiceLandscape::picturesDrawn();
    ServiceLandscape first(QStringLiteral("shanghai_disney"));
    ServiceLandscape second(QStringLiteral("shanghai_disney"));
    const QImage a = render(first, 1);
    const QImage b = render(second, 1);
    EXPECT_EQ(ServiceLandscape::picturesDrawn(), before + 1) << "the second card shares it";
    EXPECT_EQ(a, b);
    // The second widget fetched a picture once, so its own count is 1, although the shared counter
    // shows that nothing new was drawn for it.
    EXPECT_EQ(second.drawCount(), 1);

    render(second, 2);
    EXPECT_EQ(ServiceLandscape::picturesDrawn(), before + 2) << "its own picture at scale 2";
    // Size and ratio match the first render, leaving the type as the only reason for a third
    // picture.
    ServiceLandscape walk(QStringLiteral("city_walk"));
    EXPECT_NE(render(walk, 1), a);
    EXPECT_EQ(ServiceLandscape::picturesDrawn(), before + 3);

    // Pictures bigger than the whole bound push the older ones out.
    const QSize big(1024, 1024);
    // Each big picture takes at least 1024 x 1024 x 4 bytes, which is 4 MiB. Dividing the bound by
    // that and adding one gives a number whose total is sure to exceed it; a bound of 16 MiB, for
    // example, would give 5 pictures and 20 MiB.
    const int bigPictures =
        int(ServiceLandscape::cacheBytes / (big.width() * big.height() * 4)) + 1;
    // The width grows by one pixel per round, 1024, 1025 and so on, to give each picture its own
    // key. With equal sizes the cache would answer from the second round on and nothing would be
    // pushed out.
    for (int i = 0; i < bigPictures; ++i)
        ServiceLandscape::picture(QStringLiteral("shanghai_disney"), big + QSize(i, 0), 1);
    ServiceLandscape third(QStringLiteral("shanghai_disney"));
    render(third, 1);
    // The sum is the three small pictures drawn earlier, the big ones, and one more because the
    // first small picture has left the cache. Had it stayed, the count would be one lower.
    EXPECT_EQ(ServiceLandscape::picturesDrawn(), before + 4 + bigPictures) << "drawn again";
}

// setSource has to switch in both directions: from the landscape to a loaded image, and back again
// when the next address is refused.
TEST(CompanionCover, MovesToAnotherServiceAndAddress)
{
    const QString https = QStringLiteral("https://img.example.com/a.jpg");
    CompanionCover cover(QStringLiteral("city_walk"), QString(), 88, 120, true);
    cover.setSource(QStringLiteral("shanghai_disney"), https);
    ASSERT_NE(cover.image(), nullptr);
    EXPECT_EQ(cover.image()->address(), https);
    EXPECT_FALSE(cover.landscape()->isVisibleTo(&cover));
    EXPECT_EQ(cover.serviceType(), QStringLiteral("shanghai_disney"));

    // The cover holds an image at this point. A refused address must remove it, or the picture of
    // the former service would stay under the new type.
    cover.setSource(QStringLiteral("museum"), QStringLiteral("http://img.example.com/a.jpg"));
    EXPECT_EQ(cover.image(), nullptr) << "no request for plain http";
    EXPECT_TRUE(cover.landscape()->isVisibleTo(&cover));
    EXPECT_EQ(cover.serviceType(), QStringLiteral("museum"));
    // Height 88 and width 120 come from the constructor, and two changes of source leave them
    // alone.
    EXPECT_EQ(cover.size(), QSize(120, 88));
}

// Checks the button looks by colour at fixed points, at pixel ratios 1 and 2, and again under a
// parent whose own sheet asks for a white fill and a grey border.
TEST(CompanionButtonLook, TakesItsLookFromTheAppSheetAndKeepsItUnderASheetedParent)
{
    // Needed before anything is rendered: the buttons carry no sheet of their own, so their
    // colours have to come from the one installed on the application.
    test::applyAppTheme();
    // Left inside the rounded end of a 40 high button: the fill; the top edge
    // in the middle: the outline.
    const auto fill = [](QPushButton &button, qreal dpr) {
        const QImage image = test::renderWidget(button, dpr);
        // The point is scaled because the image is sampled in real pixels: logical (8, 20) becomes
        // (16, 40) at ratio 2.
        return image.pixelColor(QPoint(8, 20) * dpr);
    };
    const auto edge = [](QPushButton &button, qreal dpr) {
        const QImage image = test::renderWidget(button, dpr);
        return image.pixelColor(QPoint(80 * dpr, 0));
    };
    for (const qreal dpr : {1.0, 2.0}) {
        QPushButton filled(QStringLiteral("去预约"));
        styleCompanionButton(&filled, CompanionButtonLook::Filled);
        filled.resize(160, 40);
        EXPECT_TRUE(filled.styleSheet().isEmpty()) << "no sheet of its own";
        EXPECT_EQ(fill(filled, dpr), OrvatColors::brand) << dpr;
        // The button is the same one and is not styled again, so the grey has to follow from the
        // enabled state alone.
        filled.setEnabled(false);
        EXPECT_EQ(fill(filled, dpr), OrvatColors::outline) << dpr;

        QPushButton outlined(QStringLiteral("服务沟通"));
        styleCompanionButton(&outlined, CompanionButtonLook::Outlined);
        outlined.resize(160, 40);
        EXPECT_EQ(edge(outlined, dpr), OrvatColors::brand) << dpr;

        // A parent's sheet outranks the application's whatever its selectors.
        QPushButton row;
        row.setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid"
                                         " #808080; border-radius: 12px; padding: 0; }"));
        auto *inner = new QPushButton(QStringLiteral("查看订单"));
        styleCompanionButton(inner, CompanionButtonLook::Filled);
        // Styled first and moved under the sheeted parent afterwards. The look must survive the
        // move, so it cannot depend on the parent the button had when it was styled.
        inner->setParent(&row);
        inner->resize(160, 40);
        EXPECT_EQ(fill(*inner, dpr), OrvatColors::brand) << dpr;
        // With the parent's rule in force the edge would be grey and the fill white, so both
        // points are sampled to show that neither part leaks in.
        EXPECT_EQ(edge(*inner, dpr), OrvatColors::brand) << dpr;
    }
}

// The warning tone swaps the accent for the destructive colour in every look,
// and greys out like the accent one, under a sheeted parent too.
TEST(CompanionButtonLook, TheWarningToneTakesTheDestructiveColour)
{
    test::applyAppTheme();
    const auto pixel = [](QPushButton &button, QPoint at) {
        return test::renderWidget(button, 1.0).pixelColor(at);
    };
    QPushButton filled(QStringLiteral("取消预约"));
    styleCompanionButton(&filled, CompanionButtonLook::Filled, CompanionButtonTone::Warning);
    filled.resize(160, 40);
    EXPECT_TRUE(filled.styleSheet().isEmpty());
    EXPECT_EQ(pixel(filled, {8, 20}), OrvatColors::destructive);
    filled.setEnabled(false);
    EXPECT_EQ(pixel(filled, {8, 20}), OrvatColors::outline);

    QPushButton outlined(QStringLiteral("换一位"));
    styleCompanionButton(&outlined, CompanionButtonLook::Outlined, CompanionButtonTone::Warning);
    outlined.resize(160, 40);
    EXPECT_EQ(pixel(outlined, {80, 0}), OrvatColors::destructive);
    // Disabled, the two looks grey out differently: the fill above turns to the outline colour,
    // while this border takes the secondary text colour.
    outlined.setEnabled(false);
    EXPECT_EQ(pixel(outlined, {80, 0}), OrvatColors::secondaryText);

    // The second call leaves the tone out and so falls back to the accent. Styling must reset what
    // the first call stored, or the edge would stay in the destructive colour.
    QPushButton accent(QStringLiteral("确认"));
    styleCompanionButton(&accent, CompanionButtonLook::Outlined, CompanionButtonTone::Warning);
    styleCompanionButton(&accent, CompanionButtonLook::Outlined);
    accent.resize(160, 40);
    EXPECT_EQ(pixel(accent, {80, 0}), OrvatColors::brand) << "styled again, the tone goes";

    // The parent is a plain widget this time, unlike the button in the accent test. Its sheet
    // reaches the inner button through the QPushButton selector.
    QWidget row;
    row.setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid"
                                     " #808080; border-radius: 12px; padding: 0; }"));
    auto *inner = new QPushButton(QStringLiteral("取消预约"));
    styleCompanionButton(inner, CompanionButtonLook::Filled, CompanionButtonTone::Warning);
    inner->setParent(&row);
    inner->resize(160, 40);
    EXPECT_EQ(pixel(*inner, {8, 20}), OrvatColors::destructive);
}

// The current step counts from 0 while the spoken numbers count from 1. Current 1 thus makes step
// 1 done, step 2 current, and steps 3 and 4 not started.
TEST(CompanionStepStrip, ChecksEarlierStepsAndTellsEachState)
{
    const QStringList steps{QStringLiteral("需求发布"), QStringLiteral("确认人员"),
                            QStringLiteral("预约生效"), QStringLiteral("服务完成")};
    CompanionStepStrip strip(steps, 1);
    EXPECT_EQ(strip.accessibleDescription(),
              QStringLiteral("1 需求发布（已完成），2 确认人员（当前），3 预约生效（未开始），4 "
                             "服务完成（未开始）"));
    // -1 stands for a process that has not begun: no step lies before it and none equals it, so
    // neither the done nor the current wording may appear.
    strip.setCurrent(-1);
    EXPECT_FALSE(strip.accessibleDescription().contains(QStringLiteral("已完成")));
    EXPECT_FALSE(strip.accessibleDescription().contains(QStringLiteral("当前")));
}

TEST(CompanionPanel, StacksChildrenLeftAlignedWithAGapBetweenThem)
{
    auto *title = new CompanionSectionTitle(QStringLiteral("费用明细"), new QLabel("x"));
    auto *badge = new CompanionBadge(QStringLiteral("待付款"));
    CompanionPanel panel({title, badge});
    panel.resize(320, 200);
    // The layout places the children when the panel is shown; read earlier, the positions below
    // would not be settled yet.
    panel.show();
    ASSERT_EQ(panel.panelChildren().size(), 2);
    // Measured from the lower edge of the title to the top of the badge, so the check holds
    // whatever height the fonts give the title.
    EXPECT_EQ(badge->y() - (title->y() + title->height()), CompanionPanel::gap);
    EXPECT_EQ(title->y(), CompanionPanel::defaultPadding.top()) << "no gap before the first";
    EXPECT_EQ(badge->x(), CompanionPanel::defaultPadding.left());
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("待付款"));
    badge->setLabel(QStringLiteral("待出行"));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("待出行")) << "the name follows the label";
    EXPECT_EQ(title->title(), QStringLiteral("费用明细"));
}

// Asks Qt's accessibility interface instead of the widgets' own getters, since that is what a
// screen reader receives. These widgets paint their content, so role and name have to be supplied
// on purpose.
TEST(CompanionKitAccessibility, PaintedWidgetsTellTheirRoleAndName)
{
    CompanionBadge badge(QStringLiteral("待付款"));
    CompanionCover cover(QStringLiteral("shanghai_disney"), QString(), 90);
    CompanionStepStrip strip({QStringLiteral("需求发布"), QStringLiteral("确认人员")}, 0);
    const struct
    {
        QWidget *widget;
        QAccessible::Role role;
        QString name;
    } cases[] = {
        {&badge, QAccessible::StaticText, QStringLiteral("待付款")},
        {&cover, QAccessible::Graphic, QStringLiteral("服务配图")},
        {&strip, QAccessible::StaticText, QStringLiteral("进度")},
    };
    for (const auto &c : cases) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(c.widget);
        // Stops the test here, because the next lines use the pointer.
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role) << c.name.toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    }
    // The strip's name is the same whatever its steps, so the progress itself is carried by the
    // description. With current 0 the first step is the current one and nothing is done.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&strip)
                    ->text(QAccessible::Description)
                    .startsWith(QStringLiteral("1 需求发布（当前）")));
}

// Beijing time is a fixed offset without daylight saving, so the conversion is a plain shift by
// eight hours: 23:30 becomes 15:30 UTC on the same day.
TEST(CompanionBeijingTime, IsAlwaysUtcPlusEightHours)
{
    EXPECT_EQ(companionUtcFromBeijing(QDate(2026, 3, 1), QTime(23, 30)),
              utc("2026-03-01T15:30:00Z"));
    EXPECT_EQ(companionUtcFromBeijing(QDate(2026, 3, 1), QTime(7, 0)), utc("2026-02-28T23:00:00Z"))
        << "an early Beijing hour is the day before in UTC";
    // 16:30 UTC on 31 January plus eight hours is 00:30 on 1 February. Date and clock must both be
    // taken after the shift, or the date would be a day early.
    const QDateTime late = utc("2026-01-31T16:30:00Z");
    EXPECT_EQ(companionBeijingDate(late), QDate(2026, 2, 1));
    EXPECT_EQ(companionBeijingClock(late), QTime(0, 30));
    // Whatever zone the instant was given in.
    const QDateTime shifted = QDateTime::fromString("2026-02-01T01:30:00+09:00", Qt::ISODate);
    // 01:30 at +09:00 is 16:30 UTC on the day before, the same instant as above, and so the same
    // 00:30. Reading the clock without converting would give 01:30.
    EXPECT_EQ(companionBeijingClock(shifted), QTime(0, 30));
}

TEST(CompanionBeijingTime, ThePickerStartsAtTheInstantOrTomorrow)
{
    const QDateTime now = utc("2026-03-01T17:10:00Z"); // 01:10 on 2 March in Beijing
    // Today must be Beijing's: at 17:10 UTC on 1 March it is already 2 March there. That day opens
    // the range, the 3rd is preselected, and the range ends 365 days on, on 2 March 2027.
    const CompanionPickTimeStart fresh = companionPickTimeStart(std::nullopt, now);
    EXPECT_EQ(fresh.firstDate, QDate(2026, 3, 2));
    EXPECT_EQ(fresh.lastDate, QDate(2026, 3, 2).addDays(365));
    EXPECT_EQ(fresh.initialDate, QDate(2026, 3, 3));
    EXPECT_EQ(fresh.initialTime, QTime(1, 10));

    // 02:45:30 UTC is 10:45:30 in Beijing. A given instant sets the starting date and time, where
    // the case above used tomorrow.
    const CompanionPickTimeStart given = companionPickTimeStart(utc("2026-04-10T02:45:30Z"), now);
    EXPECT_EQ(given.initialDate, QDate(2026, 4, 10));
    EXPECT_EQ(given.initialTime, QTime(10, 45)) << "seconds dropped";
}

// Adds a lookup by content type to the overlay window, so that a test can get hold of the dialog
// its task has just opened.
class CompanionDialogTest : public test::OverlayTestWindow
{
protected:
    // Walks the layer's entries from the newest down and returns the first live one whose content
    // is a T, or null when there is none. Entries with other content are passed over, so the
    // result need not be the topmost overlay.
    template <typename T> T *topContent()
    {
        const QList<OverlayEntry *> entries = layer->entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            // A dismissed entry can still be in the list, and without this check a dialog that was
            // just closed could be returned in place of the new one.
            if (!(*it)->isDismissed()) {
                if (auto *content = qobject_cast<T *>((*it)->content()))
                    return content;
            }
        }
        return nullptr;
    }
};

TEST_F(CompanionDialogTest, ANumericFieldTakesDigitsOnly)
{
    test::TaskProbe<std::optional<QString>> result(
        companionTextDialog(page, QStringLiteral("输入确认码"), QStringLiteral("确认码"), 6,
                            CompanionTextKind::Numeric));
    auto *dialog = topContent<CompanionTextDialog>();
    ASSERT_NE(dialog, nullptr);
    // The kind decides the editor: a one-line field for numeric input, a multi-line one for the
    // default kind used in the next test.
    auto *line = qobject_cast<QLineEdit *>(dialog->editor());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->inputMethodHints() & Qt::ImhDigitsOnly);
    EXPECT_EQ(line->accessibleName(), QStringLiteral("确认码"));

    // Keys are judged one at a time, so a bad one is dropped and the rest go on: 1 2 3 4 5 6 get
    // in, a, the minus, the space and the dot do not, and 7 and 8 come after the limit of six.
    QTest::keyClicks(line, QStringLiteral("12a-3 4.5678"));
    EXPECT_EQ(line->text(), QStringLiteral("123456")) << "letters, signs and past six dropped";
    line->clear();
    // Inserted text is judged as a whole, so a single letter rejects all four characters. It is
    // not filtered down to 987.
    line->insert(QStringLiteral("98x7")); // a paste goes through the same validator
    EXPECT_EQ(line->text(), QString());
    QTest::keyClicks(line, QStringLiteral("987"));
    EXPECT_EQ(dialog->counter()->text(), QStringLiteral("3/6"));

    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The task is done right after the click, before the closing transition has been run. Checking
    // this first also keeps value() from being read too early.
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.value(), QStringLiteral("987"));
    finishTransitions();
}

TEST_F(CompanionDialogTest, ConfirmNeedsTextAndReturnsItTrimmed)
{
    test::TaskProbe<std::optional<QString>> result(
        companionTextDialog(page, QStringLiteral("申请售后")));
    auto *dialog = topContent<CompanionTextDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *text = qobject_cast<QPlainTextEdit *>(dialog->editor());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(dialog->maxLength(), 1000);
    EXPECT_EQ(text->accessibleName(), QStringLiteral("请填写说明"));

    // The text is not empty but is empty once trimmed, and that is what decides whether confirm is
    // enabled.
    dialog->setText(QStringLiteral("   \n  "));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // click() does nothing on a disabled button, and Return in the multi-line editor must not
    // confirm either, so the task stays open by both routes.
    dialog->confirmButton()->click();
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(result.done()) << "only spaces: confirm does nothing";

    dialog->setText(QString(1200, QLatin1Char('a')));
    EXPECT_EQ(dialog->text().size(), 1000) << "a paste past the limit is cut";
    // The spaces around the text stay in the editor's input; the check below expects them gone
    // from the result.
    dialog->setText(QStringLiteral("  服务人员迟到  "));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.value(), QStringLiteral("服务人员迟到"));
    finishTransitions();

    test::TaskProbe<std::optional<QString>> back(
        companionTextDialog(page, QStringLiteral("申请售后"), QStringLiteral("原因"), 20));
    // The pointer still refers to the first dialog, which has been closed, so it is looked up
    // again before use.
    dialog = topContent<CompanionTextDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->setText(QStringLiteral("写了一半"));
    // Going back drops a half-written text and yields nullopt, which a caller can tell from a
    // confirmed string.
    QTest::mouseClick(dialog->backButton(), Qt::LeftButton);
    ASSERT_TRUE(back.done());
    EXPECT_EQ(back.value(), std::nullopt);
    finishTransitions();
}

// Builds its own provider scope and overlay layer, so that the picker finds a clock as the app
// would supply it. The clock belongs to the fixture; the shared pointer gets a deleter that does
// nothing, or the scope would destroy a clock it does not own.
TEST_F(CompanionDialogTest, PickTimeGivesTheUtcInstantOfTheChosenBeijingTime)
{
    // "Now" is the app clock's: 2026-01-01T00:00Z, 08:00 in Beijing.
    ProviderScope scope(
        {clockProvider.overrideWithValue(std::shared_ptr<Clock>(&clock, [](Clock *) {}))});
    scope.resize(390, 640);
    auto *host = new QWidget;
    auto *inside = new QLabel(host);
    // This layer is separate from the fixture's, which is the one topContent searches. The dialogs
    // opened below are therefore looked up with the local helper instead.
    auto *scopeLayer = new OverlayLayer(host);
    // The layer shares the fixture's clock with the provider scope, so transitions and the
    // picker's idea of now run on the same time.
    setOverlayClock(scopeLayer, &clock);
    scope.setChild(host);
    scope.show();
    // The argument is never read; it only lets the compiler deduce T, since calling a lambda with
    // an explicit template argument is awkward. The null casts in the two helpers below serve that
    // purpose.
    const auto top = [&]<typename T>(T *) -> T * {
        const QList<OverlayEntry *> entries = scopeLayer->entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!(*it)->isDismissed())
                if (auto *content = qobject_cast<T *>((*it)->content()))
                    return content;
        }
        return nullptr;
    };
    const auto dateDialog = [&] { return top(static_cast<OrvatDatePickerDialog *>(nullptr)); };
    const auto timeDialog = [&] { return top(static_cast<OrvatTimePickerDialog *>(nullptr)); };

    // 23:30 Beijing on 1 March is 15:30 UTC the same day.
    test::TaskProbe<std::optional<QDateTime>> result(
        companionPickTime(inside, utc("2026-03-01T15:30:00Z")));
    ASSERT_NE(dateDialog(), nullptr);
    EXPECT_EQ(dateDialog()->selectedDate(), QDate(2026, 3, 1));
    dateDialog()->confirmButton()->click();
    // The date dialog has to finish closing before the time dialog is looked for, as the two are
    // asked one after the other.
    finishTransitions();
    ASSERT_NE(timeDialog(), nullptr);
    EXPECT_EQ(timeDialog()->accessibleName(), QStringLiteral("选择时间"));
    EXPECT_EQ(timeDialog()->selectedTime(), QTime(23, 30));
    timeDialog()->confirmButton()->click();
    finishTransitions();
    ASSERT_TRUE(result.done());
    // Confirming both dialogs untouched must give back the same instant: 23:30 on 1 March in
    // Beijing, less eight hours, is 15:30 UTC.
    EXPECT_EQ(result.value(), utc("2026-03-01T15:30:00Z"));

    // Without an instant: tomorrow in Beijing at the current Beijing time.
    test::TaskProbe<std::optional<QDateTime>> fresh(companionPickTime(inside));
    ASSERT_NE(dateDialog(), nullptr);
    EXPECT_EQ(dateDialog()->selectedDate(), QDate(2026, 1, 2));
    dateDialog()->confirmButton()->click();
    finishTransitions();
    ASSERT_NE(timeDialog(), nullptr);
    EXPECT_EQ(timeDialog()->selectedTime(), QTime(8, 0));
    // The date has already been confirmed here. Cancelling the second step discards it too, so a
    // caller never gets a date without a time.
    timeDialog()->cancelButton()->click();
    finishTransitions();
    ASSERT_TRUE(fresh.done());
    EXPECT_EQ(fresh.value(), std::nullopt) << "a cancelled time gives nothing";

    test::TaskProbe<std::optional<QDateTime>> cancelled(companionPickTime(inside));
    ASSERT_NE(dateDialog(), nullptr);
    dateDialog()->cancelButton()->click();
    finishTransitions();
    ASSERT_TRUE(cancelled.done());
    EXPECT_EQ(cancelled.value(), std::nullopt);
    EXPECT_EQ(timeDialog(), nullptr) << "no time asked after a cancelled date";
}

} // namespace
} // namespace orvat
