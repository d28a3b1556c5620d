#pragma once

#include "orvat_colors.h"
#include "orvat_text_styles.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QPushButton;

namespace orvat {

// The light theme of the whole app.
//
// How it reaches the widgets: stock Qt widgets run on the Fusion style with the
// palette below and one application style sheet, which styles only stock
// widgets (push buttons by variant, line edits, tooltips, scroll bars). The UI
// kit's own widgets (app bars, tabs, input fields) paint themselves from the
// same colours and text styles and never rely on the style sheet, so they look
// the same inside any container. Fusion and our painting use vector primitives
// and fonts are sized in pixels, so everything stays crisp at any device pixel
// ratio. A style sheet rather than a proxy style: the variants (rounded filled
// and outlined buttons, underlined fields) are a few declarative rules there,
// and the painted widgets keep full control of their own look.

enum class OrvatButtonVariant { Filled, Outlined, Text };

struct OrvatAppBarTheme
{
    QColor background = OrvatColors::surface;
    QColor foreground = OrvatColors::text;
    OrvatTextStyle title{18, 700, OrvatColors::text};
};

struct OrvatDividerTheme
{
    QColor color = OrvatColors::outline;
    int thickness = 1;
    int space = 1;
};

struct OrvatNavigationBarTheme
{
    int iconSize = 24;
    int labelPixelSize = 12;
    int labelWeight = 500;
    QColor selected = OrvatColors::brand;
    QColor unselected = OrvatColors::secondaryText;
};

struct OrvatBottomNavigationBarTheme
{
    QColor background = OrvatColors::surface;
    QColor selected = OrvatColors::brand;
    QColor unselected = OrvatColors::secondaryText;
    int labelPixelSize = 11;
    int labelWeight = 500;
    int selectedLabelWeight = 700;
};

struct OrvatThemeData
{
    QString styleName; // the base QStyle
    QPalette palette;
    QFont font;         // the application font (body medium)
    QString styleSheet; // the application style sheet
    OrvatAppBarTheme appBar;
    OrvatDividerTheme divider;
    OrvatNavigationBarTheme navigationBar;
    OrvatBottomNavigationBarTheme bottomNavigationBar;
};

// The size of the follow buttons of creator and user cards: at least
// `minWidth` by 32, shrink-wrapped to the label. Each unit of horizontal
// density adds 4 px to the minimum width and to the side padding (negative
// values tighten the button).
struct OrvatButtonSizing
{
    int minWidth = 0;
    int horizontalDensity = 0;

    void applyTo(QPushButton *button) const;
};

class OrvatTheme
{
public:
    static OrvatThemeData light();

    // Sets style, palette, font and style sheet on `app`, and the app-wide
    // behaviours: accessible buttons, and tooltips that never read outside
    // text as markup (OutsideTextGuard).
    static void apply(const OrvatThemeData &theme, QApplication &app);

    // Gives a push button the look of `variant`: filled and outlined buttons
    // take the full width at 52 high; text buttons are compact. Buttons take
    // focus from the keyboard only (with a focus ring), and Enter activates
    // them like Space.
    static void applyButtonVariant(QPushButton *button, OrvatButtonVariant variant);

    static OrvatButtonSizing followButtonSizing(int minWidth = 0, int horizontalDensity = 0)
    {
        return {minWidth, horizontalDensity};
    }
};

} // namespace orvat
