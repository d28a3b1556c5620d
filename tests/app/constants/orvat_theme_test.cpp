/*
 * Checks the app theme on real Qt widgets, from the palette and text styles to the matched font,
 * button behaviour and a rendered page. The fixture applies the theme before each test, because
 * several checks read application-wide state such as the palette and default font. Tests that
 * measure a shown window drain the event queue first, so that layout has settled. The last one
 * builds a sample sheet, checks a single pixel of it and saves snapshots for viewing.
 */
#include "app/components/common/bars/orvat_divider.h"
#include "app/constants/orvat_theme.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// GoogleTest makes a new fixture for each test, but the QApplication that the theme acts on is
// shared and has to exist before any widget is created.
class OrvatThemeTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }
};

TEST_F(OrvatThemeTest, PaletteUsesTheBrandColours)
{
    const QPalette p = OrvatTheme::light().palette;
    EXPECT_EQ(p.color(QPalette::Window), QColor(0xFA, 0xF9, 0xF6));
    EXPECT_EQ(p.color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(p.color(QPalette::WindowText), QColor(0x1C, 0x1F, 0x1B));
    EXPECT_EQ(p.color(QPalette::Text), QColor(0x1C, 0x1F, 0x1B));
    EXPECT_EQ(p.color(QPalette::Highlight), QColor(0x1E, 0x5E, 0x44));
    // The hint colour is see-through, so its RGB part and its opacity are compared apart. rgb()
    // leaves the alpha out, and the tolerance covers rounding when alpha is stored as an integer.
    const QColor hint = p.color(QPalette::PlaceholderText);
    EXPECT_EQ(hint.rgb(), QColor(0x6C, 0x72, 0x6E).rgb());
    EXPECT_NEAR(hint.alphaF(), 0.6, 0.01);
    // The colour must also have reached the running application, not just the palette that light()
    // returns.
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(0xFA, 0xF9, 0xF6));
}

TEST_F(OrvatThemeTest, TextStylesHaveTheirSizesWeightsAndColours)
{
    struct Case
    {
        const char *name;
        OrvatTextStyle style;
        int size;
        QFont::Weight weight;
        QColor color;
    };
    const Case cases[] = {
        {"displayLarge", OrvatTextStyles::displayLarge, 32, QFont::Bold, OrvatColors::text},
        {"headlineMedium", OrvatTextStyles::headlineMedium, 28, QFont::ExtraBold,
         OrvatColors::text},
        {"titleLarge", OrvatTextStyles::titleLarge, 18, QFont::DemiBold, OrvatColors::text},
        {"titleMedium", OrvatTextStyles::titleMedium, 17, QFont::DemiBold, OrvatColors::text},
        {"bodyLarge", OrvatTextStyles::bodyLarge, 16, QFont::Medium, OrvatColors::text},
        {"bodyMedium", OrvatTextStyles::bodyMedium, 14, QFont::Normal, OrvatColors::text},
        {"bodySmall", OrvatTextStyles::bodySmall, 13, QFont::Normal, OrvatColors::secondaryText},
        {"labelLarge", OrvatTextStyles::labelLarge, 17, QFont::DemiBold, QColor(Qt::white)},
        {"labelMedium", OrvatTextStyles::labelMedium, 14, QFont::Medium, OrvatColors::brand},
        {"labelSmall", OrvatTextStyles::labelSmall, 11, QFont::Medium, OrvatColors::secondaryText},
    };
    for (const auto &c : cases) {
        // Names the style in each failure below, where the bare numbers would not tell which row
        // broke.
        SCOPED_TRACE(c.name);
        const QFont font = c.style.font();
        EXPECT_EQ(font.pixelSize(), c.size);
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_EQ(c.style.color, c.color);
        // The argument scales the size, so bodyMedium grows from 14 to 28 pixels at 2.0.
        EXPECT_EQ(c.style.font(2.0).pixelSize(), 2 * c.size);
    }
    // The line height is the pixel size times a factor of the style and is not rounded: 14 * 1.4 =
    // 19.6 and 32 * 1.1 = 35.2.
    EXPECT_DOUBLE_EQ(OrvatTextStyles::bodyMedium.lineHeight(), 14 * 1.4);
    EXPECT_DOUBLE_EQ(OrvatTextStyles::displayLarge.lineHeight(), 32 * 1.1);
}

TEST_F(OrvatThemeTest, ChineseTextIsSetInNotoSansCjk)
{
    const QFont font = OrvatTextStyles::bodyMedium.font();
    // QFontInfo reports the font that Qt really matched, whereas QFont holds the one asked for, so
    // a font missing on the machine shows up here. Comparing just the start of the name lets
    // regional variants such as Noto Sans CJK SC pass.
    EXPECT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("Noto Sans CJK")))
        << QFontInfo(font).family().toStdString();
    // QRawFont stands for one physical font without fallback, so a supported character comes from
    // this font and is not borrowed from another.
    const QRawFont raw = QRawFont::fromFont(font);
    for (const QChar c : QStringLiteral("消息发现我的社区订单"))
        EXPECT_TRUE(raw.supportsCharacter(c)) << QString(c).toStdString();
    EXPECT_EQ(QApplication::font().pixelSize(), 14);
}

TEST_F(OrvatThemeTest, ButtonVariantsTakeTheirSizeAndReactToEnter)
{
    QWidget window;
    // The layout belongs to the window, and adding the buttons makes them its children. They are
    // deleted with the window at the end of the test, so nothing is freed by hand.
    auto *layout = new QVBoxLayout(&window);
    auto *filled = new QPushButton(QStringLiteral("登录"));
    auto *text = new QPushButton(QStringLiteral("忘记密码"));
    OrvatTheme::applyButtonVariant(filled, OrvatButtonVariant::Filled);
    OrvatTheme::applyButtonVariant(text, OrvatButtonVariant::Text);
    layout->addWidget(filled);
    // The alignment keeps the button at its preferred width instead of filling the row, which the
    // width comparison below relies on.
    layout->addWidget(text, 0, Qt::AlignLeft);
    window.resize(360, 200);
    window.show();
    // Sizes are final only once the show and layout events have been handled.
    test::drainEvents();

    EXPECT_EQ(filled->height(), 52);
    EXPECT_EQ(filled->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // The expected width is worked out from the layout's margins, because these come from the
    // style and are not set in this test.
    EXPECT_EQ(filled->width(), window.contentsRect().width() - layout->contentsMargins().left() -
                                   layout->contentsMargins().right());
    EXPECT_EQ(text->height(), 40);
    EXPECT_LT(text->width(), filled->width());
    EXPECT_EQ(filled->focusPolicy(), Qt::TabFocus);

    // The focus ring is for keyboard focus only.
    window.activateWindow();
    text->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(text->hasFocus());
    EXPECT_FALSE(text->property("orvatKeyboardFocus").toBool());
    filled->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(filled->property("orvatKeyboardFocus").toBool());
    EXPECT_FALSE(text->property("orvatKeyboardFocus").toBool());
    // The button already has the focus and its policy accepts none from a click, so no new focus
    // event arrives. The press itself has to clear the ring.
    QTest::mousePress(filled, Qt::LeftButton);
    EXPECT_FALSE(filled->property("orvatKeyboardFocus").toBool());
    QTest::mouseRelease(filled, Qt::LeftButton);

    // The spy is created after the mouse click above, so that click is not counted.
    QSignalSpy clicked(filled, &QPushButton::clicked);
    filled->setFocus(Qt::TabFocusReason);
    // Return is the main key and Enter the one on the keypad. Each has to give exactly one click,
    // which makes two.
    QTest::keyClick(filled, Qt::Key_Return);
    QTest::keyClick(filled, Qt::Key_Enter);
    EXPECT_EQ(clicked.count(), 2);
    // A disabled button must ignore the key, so the count stays at 2.
    filled->setEnabled(false);
    QTest::keyClick(filled, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(OrvatThemeTest, FollowButtonSizingShrinkWrapsToAtLeastTheMinimum)
{
    struct Case
    {
        int minWidth;
        int density;
        int expectedMinWidth;
    };
    // Each density step moves the minimum width by 4 pixels: 72 at -2 gives 72 - 8 = 64, and 72 at
    // 1 gives 76. The height stays 32 throughout.
    const Case cases[] = {{0, 0, 0}, {72, 0, 72}, {72, -2, 64}, {72, 1, 76}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.minWidth << " density " << c.density);
        QPushButton button(QStringLiteral("关注"));
        OrvatTheme::applyButtonVariant(&button, OrvatButtonVariant::Filled);
        // The sizing comes after the variant because it has to replace what the Filled variant
        // sets, a height of 52 and an expanding width, with 32 and a fixed width.
        OrvatTheme::followButtonSizing(c.minWidth, c.density).applyTo(&button);
        // There is no layout to size this button, so adjustSize gives it the size its label and
        // limits ask for.
        button.adjustSize();
        EXPECT_EQ(button.minimumWidth(), c.expectedMinWidth);
        EXPECT_EQ(button.height(), 32);
        EXPECT_GE(button.width(), c.expectedMinWidth);
        // The limit is loose on purpose, since the exact width depends on the font. It catches a
        // button that has stretched.
        EXPECT_LT(button.width(), 140) << "shrink-wrapped to the label";
        EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
}

// Puts the text styles and button variants on one page, so that a change to the theme can be seen
// in a single picture.
TEST_F(OrvatThemeTest, RendersASampleSheetCleanly)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    const std::pair<const char *, OrvatTextStyle> styles[] = {
        {"大标题 Display", OrvatTextStyles::displayLarge},
        {"标题 Headline", OrvatTextStyles::headlineMedium},
        {"页面标题 Title large", OrvatTextStyles::titleLarge},
        {"正文 Body large 16", OrvatTextStyles::bodyLarge},
        {"正文 Body medium 14：欢迎来到 Sorvane 社区", OrvatTextStyles::bodyMedium},
        {"说明 Body small 13", OrvatTextStyles::bodySmall},
        {"标签 Label medium", OrvatTextStyles::labelMedium},
        {"标签 Label small 11", OrvatTextStyles::labelSmall},
    };
    for (const auto &[text, style] : styles) {
        auto *label = new QLabel(QString::fromUtf8(text));
        label->setFont(style.font());
        // The font carries no colour, so the style's colour is set through a style sheet. name()
        // writes it as #RRGGBB without alpha.
        label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
        layout->addWidget(label);
    }
    layout->addWidget(new OrvatDivider);

    auto *filled = new QPushButton(QStringLiteral("登录"));
    OrvatTheme::applyButtonVariant(filled, OrvatButtonVariant::Filled);
    auto *disabled = new QPushButton(QStringLiteral("下一步"));
    OrvatTheme::applyButtonVariant(disabled, OrvatButtonVariant::Filled);
    disabled->setEnabled(false);
    auto *outlined = new QPushButton(QStringLiteral("使用密码登录"));
    OrvatTheme::applyButtonVariant(outlined, OrvatButtonVariant::Outlined);
    layout->addWidget(filled);
    layout->addWidget(disabled);
    layout->addWidget(outlined);

    auto *row = new QHBoxLayout;
    auto *text = new QPushButton(QStringLiteral("忘记密码？"));
    OrvatTheme::applyButtonVariant(text, OrvatButtonVariant::Text);
    auto *follow = new QPushButton(QStringLiteral("关注"));
    OrvatTheme::applyButtonVariant(follow, OrvatButtonVariant::Filled);
    OrvatTheme::followButtonSizing(64).applyTo(follow);
    auto *following = new QPushButton(QStringLiteral("已关注"));
    OrvatTheme::applyButtonVariant(following, OrvatButtonVariant::Outlined);
    OrvatTheme::followButtonSizing(64).applyTo(following);
    row->addWidget(text);
    row->addStretch();
    row->addWidget(follow);
    row->addWidget(following);
    layout->addLayout(row);

    auto *underline = new QLineEdit;
    underline->setPlaceholderText(QStringLiteral("请输入手机号"));
    layout->addWidget(underline);
    // The stretch takes the height left over from 720 pixels, which keeps the rows together at the
    // top.
    layout->addStretch();

    page.resize(390, 720);
    page.show();
    page.activateWindow();
    test::drainEvents();
    // Keyboard focus makes the ring of the outlined button part of the picture. The window is
    // activated and its events drained first, and they are drained again so that the change is
    // painted.
    outlined->setFocus(Qt::TabFocusReason);
    test::drainEvents();

    // The image is drawn at twice the widget size, so widget coordinates are doubled before a
    // pixel is read.
    const QImage image = test::renderWidget(page, 2);
    const QPoint centre = filled->geometry().center();
    // The extra 80 image pixels are 40 widget pixels in from the left edge. With the margin of 20
    // this reads x = 20 * 2 + 80 = 120, on plain background clear of the rounded corner and the
    // centred label.
    EXPECT_EQ(image.pixelColor(filled->geometry().left() * 2 + 80, centre.y() * 2),
              OrvatColors::brand);
    test::saveSnapshots(page, QStringLiteral("theme_sheet"));
}

} // namespace
} // namespace orvat
