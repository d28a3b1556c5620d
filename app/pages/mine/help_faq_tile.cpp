/*
 * Builds a question row that opens and closes the answer below it. A click, Enter or an assistive
 * tool's press all end in the header's clicked signal, which the tile answers by toggling its own
 * setExpanded. The open state lives in the header alone; the tile passes it on and shows or hides
 * the answer to match. Opening a tile should therefore go through the tile, as the header's
 * setExpanded changes only the chevron and the reported state.
 */
#include "help_faq_tile.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "help_feedback_glyphs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 14;
constexpr int chevronSide = 20;
constexpr int chevronGap = 12;
const OrvatTextStyle questionStyle{15, 600, OrvatColors::text};
const OrvatTextStyle answerStyle{14, 400, OrvatColors::secondaryText, 1.5};

// A button that says whether it is open, and opens or closes on "press".
class HeaderAccessible final : public QAccessibleWidget
{
public:
    explicit HeaderAccessible(HelpFaqHeader *header)
        : QAccessibleWidget(header, QAccessible::Button)
    {}

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so flags such as focus and disabled are kept.
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = header()->isExpanded();
        s.collapsed = !header()->isExpanded();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // Press is offered only while the header is enabled, and doAction checks again because the
        // state may have changed since the names were read.
        if (header()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            if (header()->isEnabled())
                header()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor accepts nothing but a HelpFaqHeader.
    HelpFaqHeader *header() const { return static_cast<HelpFaqHeader *>(widget()); }
};

// Qt asks its factories by class name; null leaves other classes to other factories. className()
// includes the namespace, so the comparison is with the full name.
QAccessibleInterface *headerAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(HelpFaqHeader::staticMetaObject.className()))
        return nullptr;
    auto *header = qobject_cast<HelpFaqHeader *>(object);
    return header ? new HeaderAccessible(header) : nullptr;
}

void installHeaderAccessibility()
{
    // Registered once for the process; the factory itself holds no state.
    static const bool installed = [] {
        QAccessible::installFactory(&headerAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

HelpFaqHeader::HelpFaqHeader(const QString &question, QWidget *parent)
    : FocusRingButton(parent)
    , m_question(question)
{
    // Comes before the setters below, since changing the text or accessible name can already make
    // Qt look up the accessible interface.
    installHeaderAccessibility();
    setObjectName(QStringLiteral("help-faq-question"));
    setText(question);
    setAccessibleName(question);
    setFont(questionStyle.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Long questions wrap, so the layout must ask heightForWidth for the height at the real width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HelpFaqHeader::setExpanded(bool expanded)
{
    // An unchanged state is not announced again to screen readers.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    update();
    QAccessible::State changed;
    // These flags name the states that changed, not their new values, so both are set whether the
    // row opens or closes. The new values are read through state(), which is why m_expanded is
    // stored first.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// The height is left at 0 for the callers to work out. A row 320 wide leaves 320 - 32 - 20 - 12 =
// 256 for the text; a very narrow row still gets 1, so the width never turns zero or negative.
QRect HelpFaqHeader::textRect(int width) const
{
    return QRect(horizontalPadding, verticalPadding,
                 std::max(1, width - 2 * horizontalPadding - chevronSide - chevronGap), 0);
}

int HelpFaqHeader::heightForWidth(int width) const
{
    const QRect area = textRect(width);
    // The 10000 is just ample room downwards; the wrapped text decides the height.
    const QRect text =
        fontMetrics().boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, m_question);
    // A question lower than the chevron still gets 20 + 2 * 14 = 48 pixels.
    return std::max(text.height(), chevronSide) + 2 * verticalPadding;
}

QSize HelpFaqHeader::sizeHint() const
{
    const int width = 320;
    return {width, heightForWidth(width)};
}

QSize HelpFaqHeader::minimumSizeHint() const
{
    // The width is 32 + 20 + 12 + 48 = 112, leaving 48 for text, while the height is that of a row
    // 160 wide.
    return {2 * horizontalPadding + chevronSide + chevronGap + 48, heightForWidth(160)};
}

void HelpFaqHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        painter.fillRect(rect(),
                         OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.06 : 0.03));
    }
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
    QRect text = textRect(width());
    // Taken from the actual height, so the question stays centred if the layout makes the row
    // taller than needed.
    text.setBottom(height() - verticalPadding);
    painter.setPen(questionStyle.color);
    painter.setFont(font());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_question);
    // Sits in the space textRect leaves free on the right, 12 pixels after the text area.
    const QRectF chevron(width() - horizontalPadding - chevronSide, (height() - chevronSide) / 2.0,
                         chevronSide, chevronSide);
    paintHelpFeedbackGlyph(
        painter, m_expanded ? HelpFeedbackGlyph::ChevronUp : HelpFeedbackGlyph::ChevronDown,
        chevron, OrvatColors::secondaryText);
}

void HelpFaqHeader::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

HelpFaqTile::HelpFaqTile(const HelpFaqEntry &entry, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_header(new HelpFaqHeader(entry.question))
    , m_answer(new OrvatLabel(entry.answer))
{
    setObjectName(QStringLiteral("help-faq-tile"));
    m_answer->setObjectName(QStringLiteral("help-faq-answer"));
    m_answer->setWordWrap(true);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_answer->setFont(answerStyle.font());
    QPalette p = m_answer->palette();
    p.setColor(QPalette::WindowText, answerStyle.color);
    m_answer->setPalette(p);
    m_answer->setContentsMargins(horizontalPadding, 0, horizontalPadding, verticalPadding);
    // Matches the header's initial closed state; an explicitly hidden child also stays hidden when
    // the tile is shown.
    m_answer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header and answer were created without a parent; adding them to the tile's layout makes
    // the tile their owner.
    layout->addWidget(m_header);
    layout->addWidget(m_answer);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

bool HelpFaqTile::isExpanded() const
{
    return m_header->isExpanded();
}

void HelpFaqTile::setExpanded(bool expanded)
{
    m_header->setExpanded(expanded);
    // Set even when the header was already in this state, so the answer cannot drift from it.
    m_answer->setVisible(expanded);
}

} // namespace orvat
