/*
 * Lays out a badge, title, content and action row in one centred column, and rebuilds that column
 * whenever a part changes. Setters store their part, take ownership of widgets by reparenting
 * them, and finish in rebuild(), which empties the layout and adds back what is present. A
 * button's look depends on its position and on the tone, so setActions and setTone restyle the
 * buttons before rebuilding. Once the dialog is open, presented() focuses the last action and
 * keyPressEvent lets Enter click it.
 */
#include "orvat_alert_dialog.h"

#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/detail/paint_pixel_ratio.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "overflow_row_layout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int badgeSide = 56;
constexpr int badgeIcon = 28;
constexpr int titlePixelSize = 18;
constexpr int contentPixelSize = 14;
constexpr int actionPixelSize = 15;
constexpr int actionMinHeight = 40;
constexpr int actionGap = 12;
constexpr int actionStackGap = 8;

QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Returns a label without a parent, so the caller must give it an owner. A lineHeight above zero
// is a multiple of the normal spacing: 1.2 becomes 120%.
QLabel *centredLabel(const QString &text, const OrvatTextStyle &style, const QString &name,
                     qreal lineHeight = 0)
{
    auto *label = new OrvatLabel;
    label->setObjectName(name);
    if (lineHeight > 0) {
        // Plain text set as escaped rich text, only to get the line spacing.
        QString escaped = text.toHtmlEscaped();
        // HTML folds newlines into spaces, hence the breaks. This has to follow the escaping, or
        // the tags themselves would show as text.
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        useBuiltMarkup(label);
        label->setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                           .arg(qRound(lineHeight * 100))
                           .arg(escaped));
        // Gives assistive tools the plain text instead of the markup.
        label->setAccessibleName(text);
    } else {
        label->setText(text);
    }
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(style.font());
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(css(style.color)));
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

enum class ActionLook { Filled, Outlined };

constexpr int actionSidePadding = 12;

// One style for every button action, whatever variant it came with: the
// same type size for all; a label that does not fit its share makes the row
// stack instead.
QFont actionFont()
{
    return orvatFont(actionPixelSize, 600);
}

// Measures a push button from its text in the shared font, not from its size hint: a 60 pixel
// label needs 60 + 24 + 4 = 88. Other widgets report their own hint.
int actionNaturalWidth(const QWidget *action)
{
    if (const auto *button = qobject_cast<const QPushButton *>(action))
        return QFontMetrics(actionFont()).horizontalAdvance(button->text()) +
               2 * actionSidePadding + 4;
    return action->sizeHint().width();
}

QString actionStyleSheet(ActionLook look, const QColor &accent)
{
    using namespace OrvatColors;
    const QString common =
        QStringLiteral("border-radius: 8px; padding: 10px %2px; font-size: %1px; "
                       "font-weight: 600; text-align: center;")
            .arg(actionPixelSize)
            .arg(actionSidePadding);
    // The focus border is 2 pixels instead of 1, so the padding gives one back on each side: 10 +
    // 1 equals 9 + 2, and 12 + 1 equals 11 + 2. Without this the label would shift when focus
    // arrives.
    const QString focusPadding = QStringLiteral("padding: 9px %1px;").arg(actionSidePadding - 1);
    if (look == ActionLook::Filled) {
        // The order of the rules matters: a pressed button is usually hovered too, and between
        // equally specific rules the later one wins.
        return QStringLiteral(
                   "QPushButton { background-color: %1; color: %2; border: 1px solid %1; %3 }"
                   "QPushButton:hover { background-color: %4; border-color: %4; }"
                   "QPushButton:pressed { background-color: %5; border-color: %5; }"
                   "QPushButton[orvatKeyboardFocus=\"true\"] { border: 2px solid %6; %8 }"
                   "QPushButton:disabled { background-color: %7; border-color: %7; color: %2; }")
            .arg(css(accent), css(surface), common, css(lerp(accent, Qt::white, 0.1)),
                 css(lerp(accent, Qt::white, 0.18)), css(lerp(accent, Qt::white, 0.6)),
                 css(withOpacity(accent, 0.3)), focusPadding);
    }
    // Here the accent colours only the focus border, so a change of tone leaves the rest of an
    // outlined button as it was.
    return QStringLiteral(
               "QPushButton { background-color: transparent; color: %1; border: 1px solid %2; %3 }"
               "QPushButton:hover { background-color: %4; }"
               "QPushButton:pressed { background-color: %5; }"
               "QPushButton[orvatKeyboardFocus=\"true\"] { border: 2px solid %6; %8 }"
               "QPushButton:disabled { color: %7; }")
        .arg(css(text), css(outline), common, css(withOpacity(text, 0.04)),
             css(withOpacity(text, 0.08)), css(accent), css(withOpacity(text, 0.38)), focusPadding);
}

} // namespace

// The tinted circle with the dialog's icon in the accent colour.
class OrvatAlertDialog::IconBadge : public QWidget
{
public:
    explicit IconBadge(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("orvat-dialog-icon"));
        setFixedSize(badgeSide, badgeSide);
    }

    void set(const QIcon &icon, OrvatStatusGlyph fallback, const QColor &accent)
    {
        m_icon = icon;
        m_fallback = fallback;
        m_accent = accent;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(m_accent, 0.12));
        painter.drawEllipse(QRectF(rect()));
        // Centres the icon: (56 - 28) / 2 leaves 14 on each side.
        const QRectF iconBox((width() - badgeIcon) / 2.0, (height() - badgeIcon) / 2.0, badgeIcon,
                             badgeIcon);
        if (m_icon.isNull()) {
            paintOrvatStatusGlyph(painter, m_fallback, iconBox, m_accent, 2.4);
            return;
        }
        // The icon's shape, filled with the accent colour.
        const qreal dpr = paintPixelRatio(painter);
        // The pixmap is made at the painter's pixel ratio, so it stays sharp on scaled screens
        // while still covering 28 logical pixels.
        QPixmap pixmap = m_icon.pixmap(QSize(badgeIcon, badgeIcon), dpr);
        QPainter tint(&pixmap);
        // SourceIn keeps the pixmap's alpha and replaces its colours, so a multicoloured icon
        // comes out as a one-colour silhouette.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), m_accent);
        // Painting on the pixmap must end before the pixmap is drawn elsewhere.
        tint.end();
        painter.drawPixmap(iconBox.topLeft(), pixmap);
    }

private:
    QIcon m_icon;
    OrvatStatusGlyph m_fallback = OrvatStatusGlyph::Info;
    QColor m_accent;
};

// The base starts with null content because m_body does not exist until the base is built;
// setContent hands it over below. Members are initialised in the order the class declares them,
// and several use m_body or m_actionRow, so those must stay declared ahead of their users.
OrvatAlertDialog::OrvatAlertDialog(QWidget *parent)
    : OrvatDialog(nullptr, parent)
    , m_body(new QWidget)
    , m_column(new QVBoxLayout(m_body))
    , m_badge(new IconBadge(m_body))
    , m_actionRow(new QWidget(m_body))
    , m_actionLayout(new OverflowRowLayout(m_actionRow, actionGap, actionStackGap))
{
    setObjectName(QStringLiteral("orvat-alert-dialog"));
    m_body->setObjectName(QStringLiteral("orvat-alert-dialog-body"));
    m_column->setSpacing(0);
    m_actionRow->setObjectName(QStringLiteral("orvat-dialog-actions"));
    // Tells the row how much width each action needs, which decides between side by side and
    // stacked.
    m_actionLayout->setNaturalWidth(actionNaturalWidth);
    setContent(m_body);
    rebuild();
}

// An empty string leaves its part out altogether, so no blank label or gap takes up space.
OrvatAlertDialog::OrvatAlertDialog(const QString &title, const QString &content, QWidget *parent)
    : OrvatAlertDialog(parent)
{
    if (!title.isEmpty())
        setTitle(title);
    if (!content.isEmpty())
        setContentText(content);
}

void OrvatAlertDialog::setTitle(const QString &title)
{
    setTitleWidget(centredLabel(title, OrvatTextStyle{titlePixelSize, 700, OrvatColors::text},
                                QStringLiteral("orvat-dialog-title")));
}

// The previous title is deleted at once, so a pointer obtained earlier from titleWidget() is
// invalid after this call.
void OrvatAlertDialog::setTitleWidget(QWidget *title)
{
    delete m_title;
    m_title = title;
    if (title)
        title->setParent(m_body);
    rebuild();
}

void OrvatAlertDialog::setContentText(const QString &content)
{
    setContentWidget(centredLabel(content,
                                  OrvatTextStyle{contentPixelSize, 400, OrvatColors::secondaryText},
                                  QStringLiteral("orvat-dialog-content"), 1.2));
}

void OrvatAlertDialog::setContentWidget(QWidget *content)
{
    delete m_contentWidget;
    m_contentWidget = content;
    if (content)
        content->setParent(m_body);
    rebuild();
}

void OrvatAlertDialog::setActions(const QList<QWidget *> &actions)
{
    // Widgets that also appear in the new list survive, which lets addAction pass the current
    // actions plus one more.
    for (QWidget *old : std::as_const(m_actions)) {
        if (!actions.contains(old))
            delete old;
    }
    m_actions = actions;
    for (QWidget *action : actions) {
        action->setParent(m_actionRow);
        // Equal shares of the row, whatever each widget would like.
        QSizePolicy policy = action->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        action->setSizePolicy(policy);
        m_actionLayout->addWidget(action);
    }
    // Needs m_actions to be up to date, since the last position decides which button is filled.
    styleActions();
    rebuild();
}

// The new button becomes the default. Adding "Cancel" and then "Delete" first fills "Cancel", then
// outlines it once "Delete" is last.
QPushButton *OrvatAlertDialog::addAction(const QString &label, std::any value)
{
    auto *button = new QPushButton(label);
    // The value is copied into the handler, and the button as context ends the connection when it
    // is deleted.
    connect(button, &QPushButton::clicked, button, [button, value] { popOverlay(button, value); });
    QList<QWidget *> actions = m_actions;
    actions << button;
    setActions(actions);
    return button;
}

// Also null when the last action is some other widget; Enter then goes to the base class and
// opening sets no focus here.
QAbstractButton *OrvatAlertDialog::defaultAction() const
{
    return m_actions.isEmpty() ? nullptr : qobject_cast<QAbstractButton *>(m_actions.back());
}

void OrvatAlertDialog::setTone(OrvatDialogTone tone)
{
    m_tone = tone;
    styleActions();
    rebuild();
}

QColor OrvatAlertDialog::accentColor() const
{
    return m_tone == OrvatDialogTone::Destructive ? OrvatColors::destructive : OrvatColors::brand;
}

void OrvatAlertDialog::setShowIcon(bool show)
{
    m_showIcon = show;
    rebuild();
}

void OrvatAlertDialog::setIcon(const QIcon &icon)
{
    m_icon = icon;
    rebuild();
}

void OrvatAlertDialog::styleActions()
{
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        auto *button = qobject_cast<QPushButton *>(m_actions.at(i));
        if (!button)
            continue;
        // An invalid QVariant removes the dynamic property, so style rules keyed on a variant no
        // longer match.
        button->setProperty("orvatVariant", QVariant());
        restyleAction(button);
        button->setMinimumHeight(actionMinHeight);
        // Clicking a button does not move the focus to it; Tab does.
        button->setFocusPolicy(Qt::TabFocus);
        button->setCursor(Qt::PointingHandCursor);
        // Enter is handled in keyPressEvent, so Qt's own auto-default behaviour is turned off.
        button->setAutoDefault(false);
        installButtonKeyboardSupport(button);
    }
}

// Does nothing for a button that is not among the current actions.
void OrvatAlertDialog::restyleAction(QPushButton *button)
{
    const qsizetype index = m_actions.indexOf(button);
    if (index < 0)
        return;
    const ActionLook look =
        index == m_actions.size() - 1 ? ActionLook::Filled : ActionLook::Outlined;
    const QString sheet = actionStyleSheet(look, accentColor());
    // Setting a style sheet makes Qt restyle the widget even when the text is the same, so an
    // equal sheet is skipped.
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
    // Matches the font that actionNaturalWidth measures with; if they differed, the row could
    // misjudge whether a label fits.
    button->setFont(actionFont());
}

void OrvatAlertDialog::rebuild()
{
    // takeAt passes the item to the caller. Deleting it frees only the layout item or spacing, not
    // the widget, which stays a child of its parent.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);

    bool first = true;
    // A gap belongs to the part below it and is dropped for the first part. Without an icon, a
    // title, content and actions get gaps of 0, 8 and 24.
    const auto add = [&](QWidget *widget, int gapBefore, Qt::Alignment alignment) {
        if (!first)
            m_column->addSpacing(gapBefore);
        m_column->addWidget(widget, 0, alignment);
        // Reparenting hides a widget, and an earlier rebuild may have hidden the badge or the row.
        widget->show();
        first = false;
    };
    m_badge->set(m_icon,
                 m_tone == OrvatDialogTone::Destructive ? OrvatStatusGlyph::Warning
                                                        : OrvatStatusGlyph::Info,
                 accentColor());
    if (m_showIcon)
        add(m_badge, 0, Qt::AlignHCenter);
    else
        m_badge->hide();
    if (m_title)
        add(m_title, 16, {});
    // Content sits 8 below a title, or 16 below the badge when there is no title.
    if (m_contentWidget)
        add(m_contentWidget, m_title ? 8 : 16, {});
    if (!m_actions.isEmpty())
        add(m_actionRow, 24, {});
    else
        m_actionRow->hide();
    m_body->updateGeometry();
    updateGeometry();
}

void OrvatAlertDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QAbstractButton *action = defaultAction();
    // Enter on the numeric keypad carries KeypadModifier, so that one is allowed; Shift+Enter and
    // the like go to the base class. The closing check keeps a second Enter from answering again
    // while the dialog goes away.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && action && action->isEnabled() &&
        !isClosing()) {
        event->accept();
        action->click();
        return;
    }
    OrvatDialog::keyPressEvent(event);
}

void OrvatAlertDialog::presented()
{
    // setFocus works despite the Tab-only policy, which limits just how the user can move the
    // focus.
    if (QAbstractButton *action = defaultAction())
        action->setFocus(Qt::OtherFocusReason);
}

} // namespace orvat
