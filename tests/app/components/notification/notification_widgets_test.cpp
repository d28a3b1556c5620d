/*
 * The notification widgets are rendered off screen, inspected as pixels and queried through their
 * accessibility interfaces. Pictograms are compared by the alpha of their pixels, which shows
 * whether two kinds look alike whatever their colour. The text widgets are checked through the
 * rich text they produce, and the state widgets by their parts and by clicks on the retry button.
 * Some tests also save snapshots for viewing. The theme is applied first where fonts and drawing
 * matter.
 */
#include "app/components/notification/local_notification_type_icon.h"
#include "app/components/notification/notification_message_text.h"
#include "app/components/notification/notification_states.h"
#include "app/components/notification/notification_status_label.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>
#include <set>

namespace orvat {
namespace {

using Kind = LocalNotificationIconKind;

// A new kind has to be added here by hand, otherwise the drawing tests pass it by without a
// failure.
const Kind kAllKinds[] = {Kind::announcement, Kind::activity, Kind::comment,    Kind::like,
                          Kind::follow,       Kind::security, Kind::moderation, Kind::chatGroup,
                          Kind::interaction,  Kind::readAll,  Kind::generic,    Kind::levelBadge};

// Measured from one rendered image by inkOf. Two drawings with equal coverage have the same shape,
// even when their pens differ in colour.
struct Ink
{
    int painted = 0;     // pixels with any coverage
    int foreign = 0;     // painted pixels of another colour than the pen's
    QRect bounds;        // where the painted pixels are, in device pixels
    QByteArray coverage; // the alpha of every pixel, to compare drawings
};

Ink inkOf(const QImage &rendered, const QColor &color)
{
    // The format without premultiplied alpha gives the pen's own colour back at half-covered edge
    // pixels, so they can be compared with it directly.
    const QImage image = rendered.convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Appended for blank pixels too, before they are skipped, so that the array keeps one
            // byte for each pixel and positions line up between images.
            ink.coverage.append(char(pixel.alpha()));
            if (pixel.alpha() == 0)
                continue;
            ++ink.painted;
            // Uniting with a null rectangle gives the other one, so the first painted pixel starts
            // the bounds.
            ink.bounds |= QRect(x, y, 1, 1);
            // Faint edge pixels lose precision when unpremultiplied.
            if (pixel.alpha() > 64 && (std::abs(pixel.red() - color.red()) > 8 ||
                                       std::abs(pixel.green() - color.green()) > 8 ||
                                       std::abs(pixel.blue() - color.blue()) > 8))
                ++ink.foreign;
        }
    }
    return ink;
}

TEST(LocalNotificationTypeIcon, EveryKindDrawsVisibleStrokesInItsColourOnlyAtBothScales)
{
    test::applyAppTheme();
    const QColor color = QColor::fromRgba(0xFFA32D2A);
    for (const qreal dpr : {1.0, 2.0}) {
        // Begins empty for each scale, because images of different sizes could not match anyway.
        std::map<QByteArray, Kind> drawings;
        for (const Kind kind : kAllKinds) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " at " << dpr);
            // The transparent background makes sure that whatever is painted comes from the
            // strokes.
            LocalNotificationTypeIcon icon({kind, Qt::transparent, color, "x"}, 40);
            const Ink ink = inkOf(test::renderWidget(icon, dpr), color);
            // In device pixels: 1600 at scale 1 and 6400 at scale 2. The painted count must then
            // lie between 80 and 800, or between 320 and 3200.
            const int area = int(40 * dpr * 40 * dpr);
            EXPECT_GT(ink.painted, area / 20) << "strokes, not a speck";
            EXPECT_LT(ink.painted, area / 2) << "outlines, not filled shapes";
            EXPECT_EQ(ink.foreign, 0) << "only the pen's colour";
            EXPECT_GT(ink.bounds.width(), int(40 * dpr / 2)) << "spans the square";
            // Like and interaction share one drawing; every other kind has its own.
            const Kind drawingOf = kind == Kind::interaction ? Kind::like : kind;
            // emplace leaves an existing entry alone and returns it, so a second kind with the
            // same coverage meets the one that drew it first. That is accepted only for like and
            // interaction.
            const auto [at, fresh] = drawings.emplace(ink.coverage, drawingOf);
            if (!fresh) {
                EXPECT_EQ(at->second, drawingOf) << "looks like kind " << int(at->second);
            }
        }
        // Twelve kinds with one shared drawing leave eleven entries. This also fails if like and
        // interaction start to differ, which the check inside the loop would not notice.
        EXPECT_EQ(drawings.size(), std::size(kAllKinds) - 1);
    }

    QWidget strip;
    auto *row = new QHBoxLayout(&strip);
    for (const Kind kind : kAllKinds)
        row->addWidget(new LocalNotificationTypeIcon({kind, Qt::transparent, color, ""}, 30));
    strip.adjustSize();
    test::saveSnapshots(strip, QStringLiteral("notification_pictograms"));
}

TEST(LocalNotificationTypeIcon, StrokeWidthIsAFractionOfTheSideWithAFloor)
{
    // A side of 100 gives 8.5, which is 0.085 of the side. The same share of 10 would be 0.85, so
    // the minimum of 1.6 applies.
    EXPECT_DOUBLE_EQ(notificationPictogramStrokeWidth(10), 1.6);
    EXPECT_DOUBLE_EQ(notificationPictogramStrokeWidth(100), 8.5);
    // A wider pen covers more: 20 and 60 units draw the same shape in proportion.
    const QColor color = Qt::black;
    LocalNotificationTypeIcon small({Kind::generic, Qt::transparent, color, ""}, 20);
    LocalNotificationTypeIcon large({Kind::generic, Qt::transparent, color, ""}, 60);
    // Dividing by the area of the box, 20 × 20 = 400 and 60 × 60 = 3600 pixels at scale 1, makes
    // the two sizes comparable.
    const double smallShare = inkOf(test::renderWidget(small, 1), color).painted / 400.0;
    const double largeShare = inkOf(test::renderWidget(large, 1), color).painted / 3600.0;
    EXPECT_GT(smallShare, largeShare) << "the 1.6 floor thickens small pictograms";
}

TEST(LocalNotificationTypeIcon, IsAGraphicNamedByItsLabelAndRepaintsOnlyForItsLook)
{
    LocalNotificationVisual visual = LocalNotificationVisual::fromType("comment");
    LocalNotificationTypeIcon icon(visual, 24);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&icon);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Graphic);
    EXPECT_EQ(node->text(QAccessible::Name), "评论通知");

    icon.show();
    // The counter goes in after the first exposure. It is also reset before each change, so paints
    // from showing the window are not counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            // Returning false passes the event on, so the icon still paints while it is being
            // counted.
            return false;
        }
    } counter;
    icon.installEventFilter(&counter);
    // A repaint is only queued by the setter, so the events have to be processed before the count
    // means anything. Update requests that are pending together are merged into one paint.
    auto paintsAfter = [&](const LocalNotificationVisual &next) {
        counter.paints = 0;
        icon.setVisual(next);
        QCoreApplication::processEvents();
        return counter.paints;
    };
    visual.label = "别的名字";
    visual.background = Qt::red;
    EXPECT_EQ(paintsAfter(visual), 0) << "label and background are not drawn";
    // The name must follow the new label even though no repaint took place, so skipping the paint
    // must not skip the rest of the change.
    EXPECT_EQ(node->text(QAccessible::Name), "别的名字");
    // The visual keeps the changes made above, so each step differs from the one before in a
    // single drawn property.
    visual.foreground = Qt::blue;
    EXPECT_EQ(paintsAfter(visual), 1);
    visual.kind = Kind::like;
    EXPECT_EQ(paintsAfter(visual), 1);
}

TEST(NotificationStatusLabel, IsAPillOnlyWithALabelInGreenOrNearBlack)
{
    struct Case
    {
        const char *event;
        QString label;
        QRgb text;
    };
    // The text colour is not the status colour of the presentation: the new device event has an
    // amber status, but its pill text is near-black. Green is expected for the accepted report.
    const Case cases[] = {
        {"moderation.report.accepted", "已处理", 0xFF1E5E44},
        {"security.new_device.login", "安全提醒", 0xFF1C1F1B},
        {"moderation.content.disposed.delete", "已删除", 0xFF1C1F1B},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        NotificationItem item;
        item.eventType = QString::fromLatin1(c.event);
        NotificationStatusLabel pill(NotificationPresentation::forItem(item));
        EXPECT_FALSE(pill.isHidden());
        EXPECT_EQ(pill.label(), c.label);
        EXPECT_EQ(pill.textColor().rgba(), c.text);
        // An alpha of 0.09 is about 23 of 255; the tolerance allows for that rounding.
        EXPECT_NEAR(pill.background().alphaF(), 0.09, 0.004);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&pill);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::StaticText);
        EXPECT_EQ(node->text(QAccessible::Name), c.label);
        // The pill is in no layout here, so it is given its preferred size before it is rendered.
        pill.resize(pill.sizeHint());
        const QImage image = test::renderWidget(pill, 2).convertToFormat(QImage::Format_ARGB32);
        // Row 3 at scale 2 is only 1.5 units below the top, so the sample is taken near the upper
        // edge, halfway across.
        const QColor centre = image.pixelColor(image.width() / 2, 3);
        EXPECT_GT(centre.alpha(), 0) << "the pill is painted";
    }
    // An item without an event type has no status label, and the widget then hides itself and
    // takes no part in the layout around it.
    NotificationStatusLabel none(NotificationPresentation::forItem(NotificationItem{}));
    EXPECT_TRUE(none.isHidden());
    EXPECT_EQ(none.label(), "");
}

TEST(NotificationMessageText, EmphasisesTermsAndReadsTheWholeSummary)
{
    test::applyAppTheme();
    NotificationItem item;
    item.eventType = QStringLiteral("security.new_device.login");
    // The "<b>" is there on purpose: the widget builds rich text, so an unescaped summary would
    // lose these characters and turn the rest bold.
    item.summary = QStringLiteral("检测到新设备登录<b>，如非本人操作请修改密码");
    NotificationMessageText text(item);
    EXPECT_EQ(text.plainText(), item.summary);
    EXPECT_TRUE(text.text().contains("font-weight:600;\">非本人</span>"));
    EXPECT_TRUE(text.text().contains("&lt;b&gt;")) << "the summary is text, never markup";
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&text);
    ASSERT_NE(node, nullptr);
    // Assistive technology gets the summary as written, without the span tags or the escapes of
    // the displayed text.
    EXPECT_EQ(node->text(QAccessible::Name), item.summary);
}

TEST(NotificationMessageText, CutsTheLastAllowedLineWithAnEllipsis)
{
    test::applyAppTheme();
    NotificationItem item;
    item.actorName = QStringLiteral("小明");
    // The summary has 207 characters, far more than two lines of 200 units can hold, so the cut
    // has to happen.
    item.summary = QString(QStringLiteral("小明回复了你：")) + QString(200, QChar(u'好'));
    NotificationMessageText text(item, 2);
    text.resize(200, 200);
    text.show();
    // The displayed text is markup, so it is turned back into plain text before its start, end and
    // length are compared with the summary.
    const QString shown = QTextDocumentFragment::fromHtml(text.text()).toPlainText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("小明回复了你")));
    EXPECT_LT(shown.size(), item.summary.size());
    // The bound is three line heights for two lines of text, which leaves some slack for leading
    // while still ruling out the full summary.
    EXPECT_LE(text.heightForWidth(200), 3 * QFontMetrics(text.font()).lineSpacing())
        << "two lines, not the whole summary";
    EXPECT_TRUE(text.text().contains("font-weight:600;\">小明</span>")) << "emphasis kept";

    // runs() still holds the uncut text after the widget has shortened its display. Given 50
    // lines, the fitting returns the runs unchanged and adds no ellipsis.
    const auto fitted = NotificationMessageText::fitRuns(text.runs(), text.font(), 200, 50);
    EXPECT_EQ(fitted, text.runs()) << "what fits is left whole";
    // Taking the limit away must rebuild the display from the full runs; the text cut earlier
    // could not bring the rest back.
    text.setMaxLines(std::nullopt);
    EXPECT_FALSE(QTextDocumentFragment::fromHtml(text.text()).toPlainText().endsWith("…"));
}

TEST(NotificationStates, EmptyStateNamesItsPictogramByTheTitleAndErrorStateRetries)
{
    test::applyAppTheme();
    NotificationEmptyState empty(QStringLiteral("暂无公告"), QStringLiteral("稍后再来看看"),
                                 Kind::announcement);
    EXPECT_EQ(empty.title(), "暂无公告");
    EXPECT_EQ(empty.message(), "稍后再来看看");
    // The state has its own green for the pictogram and does not use the colour that the
    // notification type would give.
    EXPECT_EQ(empty.icon()->visual().foreground.rgba(), 0xFF1E5E44u);
    EXPECT_EQ(empty.icon()->side(), 30);
    QAccessibleInterface *icon = QAccessible::queryAccessibleInterface(empty.icon());
    ASSERT_NE(icon, nullptr);
    // The icon is named after the title and not after its kind, so it reads "暂无公告" here.
    EXPECT_EQ(icon->text(QAccessible::Name), "暂无公告");
    empty.resize(360, 400);
    test::saveSnapshots(empty, QStringLiteral("notification_empty_state"));

    int retries = 0;
    // The callback captures the counter by reference, so both ways of pressing the button below
    // add to the same number.
    NotificationErrorState error(QStringLiteral("公告暂时加载失败"), [&] { ++retries; });
    EXPECT_EQ(error.message(), "公告暂时加载失败");
    EXPECT_EQ(error.retryButton()->text(), "重新加载");
    EXPECT_FALSE(error.retryButton()->icon().isNull());
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(error.retryButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), "重新加载");
    QTest::mouseClick(error.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(retries, 2) << "the accessible press does what a click does";
    error.resize(360, 400);
    test::saveSnapshots(error, QStringLiteral("notification_error_state"));
}

} // namespace
} // namespace orvat
