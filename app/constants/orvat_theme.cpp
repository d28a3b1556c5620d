/*
 * Builds the light theme and puts it on the application and on single buttons. light() fills a
 * palette and expands a style sheet template by replacing colour tokens; apply() installs the
 * result. The sheet picks button rules by dynamic properties such as orvatVariant, which
 * applyButtonVariant sets before it makes the style match the rules again.
 * OrvatButtonSizing::applyTo puts a small sheet on the button itself, which wins over the
 * application's for the properties it names.
 */
#include "orvat_theme.h"

#include "app/core/widgets/accessible_button.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "app/core/widgets/outside_text_guard.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace orvat {

namespace {

// Opaque colours become "#rrggbb". Others become rgba() with alpha on the 0 to 255 scale: the text
// colour at opacity 0.38 gives "rgba(28, 31, 27, 97)".
QString css(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QPalette lightPalette()
{
    using namespace OrvatColors;
    QPalette p;
    // Writes one colour to all three groups, so that a disabled widget does not fall back to a
    // colour from another palette.
    const auto both = [&p](QPalette::ColorRole role, const QColor &color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    };
    both(QPalette::Window, pageBackground);
    both(QPalette::WindowText, text);
    both(QPalette::Base, surface);
    both(QPalette::AlternateBase, pageBackground);
    both(QPalette::ToolTipBase, text);
    both(QPalette::ToolTipText, surface);
    both(QPalette::PlaceholderText, withOpacity(secondaryText, 0.6));
    both(QPalette::Text, text);
    both(QPalette::Button, surface);
    both(QPalette::ButtonText, text);
    both(QPalette::BrightText, surface);
    both(QPalette::Light, surface);
    both(QPalette::Midlight, pageBackground);
    both(QPalette::Mid, outline);
    both(QPalette::Dark, QColor(0xC9, 0xC8, 0xC3));
    both(QPalette::Shadow, withOpacity(Qt::black, 0.15));
    both(QPalette::Highlight, brand);
    both(QPalette::HighlightedText, surface);
    both(QPalette::Link, secondary);
    both(QPalette::LinkVisited, secondary);

    // These have to come after the calls above, which write the full-strength colours to the
    // Disabled group as well.
    const QColor disabledText = withOpacity(text, 0.38);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(brand, 0.3));
    return p;
}

// Writes the rules with @names in place of colours, then swaps each name for its colour, so the
// palette stays the source for nearly every colour in the sheet.
QString lightStyleSheet()
{
    using namespace OrvatColors;
    // Mixed ahead into opaque colours. For the hover colour, red goes from 30 to 30 + 0.08 × 225 =
    // 48, which is 0x30. A new brand colour means working these out again.
    const QColor hoverOnBrand(0x30, 0x6B, 0x53);   // 8 % white over brand
    const QColor pressedOnBrand(0x39, 0x71, 0x5A); // 12 % white over brand
    const QColor focusOnBrand(0x9C, 0xC9, 0xB4);

    // A wider focus border is paid for out of the padding so that the label stays put: 1 + 16 and
    // 2 + 15 both make 17 on the plain button, 0 + 24 and 2 + 22 both make 24 on the filled one.
    // Between equally specific rules the later one wins. The companion warning rules are as
    // specific as the plain :disabled rules and stand after them, so each look repeats :disabled
    // for its warning tone; otherwise a disabled warning button would keep the destructive colour.
    QString sheet = QStringLiteral(R"(
QToolTip {
    color: @surface; background-color: @text; border: 1px solid @text;
    padding: 4px 8px; font-size: 12px; font-weight: 400;
}

QPushButton {
    background-color: @surface; color: @text; border: 1px solid @outline;
    border-radius: 8px; padding: 6px 16px;
}
QPushButton:hover { background-color: @page; }
QPushButton:pressed { background-color: @tint; }
QPushButton:focus { border: 2px solid @brand; padding: 5px 15px; }
QPushButton:disabled { color: @disabledText; background-color: @page; }

QPushButton[orvatVariant="filled"] {
    background-color: @brand; color: @surface; border: none; border-radius: 24px;
    padding: 0px 24px; font-size: 17px; font-weight: 600;
}
QPushButton[orvatVariant="filled"]:hover { background-color: @hoverOnBrand; }
QPushButton[orvatVariant="filled"]:pressed { background-color: @pressedOnBrand; }
QPushButton[orvatVariant="filled"][orvatKeyboardFocus="true"] { border: 2px solid @focusOnBrand; padding: 0px 22px; }
QPushButton[orvatVariant="filled"]:disabled { background-color: @disabledBrand; color: @surface; }

QPushButton[orvatVariant="outlined"] {
    background-color: transparent; color: @text; border: 1px solid @outline;
    border-radius: 24px; padding: 0px 24px; font-size: 17px; font-weight: 600;
}
QPushButton[orvatVariant="outlined"]:hover { background-color: @hoverOnSurface; }
QPushButton[orvatVariant="outlined"]:pressed { background-color: @pressedOnSurface; }
QPushButton[orvatVariant="outlined"][orvatKeyboardFocus="true"] { border: 2px solid @brand; padding: 0px 23px; }
QPushButton[orvatVariant="outlined"]:disabled { color: @disabledText; }

QPushButton[orvatVariant="text"] {
    background-color: transparent; color: @brand; border: none; border-radius: 8px;
    padding: 0px 12px; font-size: 14px; font-weight: 500;
}
QPushButton[orvatVariant="text"]:hover { background-color: @hoverOnTint; }
QPushButton[orvatVariant="text"]:pressed { background-color: @pressedOnTint; }
QPushButton[orvatVariant="text"][orvatKeyboardFocus="true"] { border: 2px solid @focusOnTint; padding: 0px 10px; }
QPushButton[orvatVariant="text"]:disabled { color: @disabledSecondary; }

/* The companion screens' looks (styleCompanionButton, which keeps the same rules
   for a button under an ancestor's own sheet). */
QPushButton[companionLook="filled"] {
    background: @brand; color: white; border: none; border-radius: 20px;
    padding: 0 18px; font-weight: 600;
}
QPushButton[companionLook="filled"]:disabled { background: @outline; color: @secondaryText; }
QPushButton[companionLook="outlined"] {
    background: transparent; color: @brand; border: 1px solid @brand; border-radius: 18px;
    padding: 0 14px;
}
QPushButton[companionLook="outlined"]:disabled { color: @secondaryText; border-color: @secondaryText; }
QPushButton[companionLook="text"] {
    background: transparent; color: @brand; border: none; padding: 4px 6px; font-weight: 600;
}
QPushButton[companionLook="text"]:disabled { color: @secondaryText; }
QPushButton[companionLook="filled"][companionTone="warning"] { background: @destructive; }
QPushButton[companionLook="filled"][companionTone="warning"]:disabled { background: @outline; }
QPushButton[companionLook="outlined"][companionTone="warning"] { color: @destructive; border-color: @destructive; }
QPushButton[companionLook="outlined"][companionTone="warning"]:disabled { color: @secondaryText; border-color: @secondaryText; }
QPushButton[companionLook="text"][companionTone="warning"] { color: @destructive; }
QPushButton[companionLook="text"][companionTone="warning"]:disabled { color: @secondaryText; }

QLineEdit {
    background-color: transparent; color: @text; border: none;
    border-bottom: 1px solid @outline;
    border-top-left-radius: 4px; border-top-right-radius: 4px;
    padding: 16px 2px 16px 2px; font-size: 16px; font-weight: 500;
    selection-background-color: @brand; selection-color: @surface;
}
QLineEdit:focus { border-bottom: 2px solid @brand; padding-bottom: 15px; }
QLineEdit:disabled { color: @disabledText; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }
QScrollBar::handle { background: @scrollHandle; border-radius: 3px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @scrollHandleHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");
    // The order matters for @scrollHandle and @scrollHandleHover: with the short name first, the
    // hover rule would end up with "rgba(28, 31, 27, 51)Hover". A token used in the sheet but
    // absent from this table would stay in the text as an invalid colour.
    const std::pair<const char *, QColor> tokens[] = {
        // Longer names first, so no token is a prefix of one replaced before it.
        {"@hoverOnBrand", hoverOnBrand},
        {"@pressedOnBrand", pressedOnBrand},
        {"@focusOnBrand", focusOnBrand},
        {"@disabledBrand", withOpacity(brand, 0.3)},
        {"@hoverOnSurface", withOpacity(text, 0.04)},
        {"@pressedOnSurface", withOpacity(text, 0.08)},
        {"@hoverOnTint", withOpacity(brand, 0.08)},
        {"@pressedOnTint", withOpacity(brand, 0.14)},
        {"@focusOnTint", withOpacity(brand, 0.5)},
        {"@disabledSecondary", withOpacity(secondaryText, 0.5)},
        {"@disabledText", withOpacity(text, 0.38)},
        {"@scrollHandleHover", withOpacity(text, 0.36)},
        {"@scrollHandle", withOpacity(text, 0.2)},
        {"@secondaryText", secondaryText},
        {"@destructive", destructive},
        {"@surface", surface},
        {"@outline", outline},
        {"@brand", brand},
        {"@text", text},
        {"@page", pageBackground},
        {"@tint", brandTint},
    };
    // The inserted colour texts contain no "@", so a later replacement cannot alter an earlier
    // one.
    for (const auto &[token, color] : tokens)
        sheet.replace(QLatin1String(token), css(color));
    return sheet;
}

} // namespace

// The app bar, divider and navigation parts keep the defaults of their structs. apply() does not
// read them, so changing them has no effect on the application's palette or sheet.
OrvatThemeData OrvatTheme::light()
{
    OrvatThemeData theme;
    theme.styleName = QStringLiteral("Fusion");
    theme.palette = lightPalette();
    theme.font = OrvatTextStyles::bodyMedium.font();
    theme.styleSheet = lightStyleSheet();
    return theme;
}

void OrvatTheme::apply(const OrvatThemeData &theme, QApplication &app)
{
    // The factory returns null for a style name it does not know, and the current style then
    // stays. Otherwise the application takes ownership of the new style. This comes before the
    // palette because switching styles can reset the application palette.
    if (QStyle *style = QStyleFactory::create(theme.styleName))
        app.setStyle(style);
    app.setPalette(theme.palette);
    app.setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
    installAccessibleButtons();
    // Looking among the application's direct children first keeps a repeated apply() from adding a
    // second guard.
    if (!app.findChild<OutsideTextGuard *>(QString(), Qt::FindDirectChildrenOnly))
        new OutsideTextGuard(&app);
}

void OrvatTheme::applyButtonVariant(QPushButton *button, OrvatButtonVariant variant)
{
    // Indexed by the enum's value, so the order must follow OrvatButtonVariant, and the words must
    // match the orvatVariant selectors in the style sheet.
    static constexpr const char *names[] = {"filled", "outlined", "text"};
    button->setProperty("orvatVariant", QLatin1String(names[int(variant)]));
    // Heights are set here rather than in the style sheet, whose sizes would
    // change with the wider focus border.
    if (variant == OrvatButtonVariant::Text) {
        // A text button keeps its preferred width, while the other two variants expand to fill
        // their row.
        button->setFixedHeight(40);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        button->setFixedHeight(52);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    installButtonKeyboardSupport(button);
    // Property selectors are matched at polish time.
    button->style()->unpolish(button);
    // Without this pair, a button that was polished earlier would keep the look of its former
    // variant. The property therefore has to be set before this point.
    button->style()->polish(button);
}

// Replaces any style sheet the button had of its own. When a button also gets a variant, call
// applyButtonVariant first: both set the height and the size policy, and the last call wins.
void OrvatButtonSizing::applyTo(QPushButton *button) const
{
    // With minWidth 72 and a density of -2, the change is -8: the minimum width becomes 64 and the
    // padding 8 on each side. At -5 the padding would be 16 - 20 = -4, so it is held at 0.
    const int density = 4 * horizontalDensity;
    const int padding = std::max(0, 16 + density);
    button->setMinimumWidth(std::max(0, minWidth + density));
    // The radius of 16 in the sheet below is half this height, which gives fully round ends;
    // change the two together.
    button->setFixedHeight(32);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A compact label suits the 32-pixel height.
    button->setStyleSheet(
        QStringLiteral("QPushButton { padding: 0px %1px; border-radius: 16px; font-size: 14px; }")
            .arg(padding));
}

} // namespace orvat
