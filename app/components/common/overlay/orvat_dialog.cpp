/*
 * Draws a rounded card with a shadow and shows a content widget inside it through a scroll area.
 * The dialog's own rectangle is the card plus a margin for the shadow: placeIn adds that margin
 * and cardRect takes it off again for layout and painting. One height measure serves the size
 * hint, the placement and the choice of scroll bar, so the three agree. The function at the end
 * only chooses what may dismiss the dialog and leaves showing it to the base class.
 */
#include "orvat_dialog.h"

#include "app/components/common/detail/orvat_shadow.h"
#include "app/constants/orvat_colors.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace orvat {

namespace {
constexpr auto openDuration = std::chrono::milliseconds(100);
constexpr auto closeDuration = std::chrono::milliseconds(100);
} // namespace

// Defined here so that the header needs no shadow painter. The painter's extent also determines
// the margin around the card.
struct OrvatDialog::Paint
{
    OrvatShadowPainter shadow{{QColor(0, 0, 0, 0x26), 20, QPointF(0, 6)}};
};

OrvatDialog::OrvatDialog(QWidget *content, QWidget *parent)
    : OrvatOverlaySurface(parent)
    , m_scroll(new QScrollArea(this))
    , m_paint(std::make_unique<Paint>())
{
    setObjectName(QStringLiteral("orvat-dialog"));
    Transition transition;
    transition.open = openDuration;
    transition.close = closeDuration;
    transition.openCurve = QEasingCurve(QEasingCurve::OutCubic);
    transition.closeCurve = QEasingCurve(QEasingCurve::InQuad);
    setTransition(transition);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // A dialog may start without content; its card is then only as high as the top and bottom
    // padding, 24 + 24 = 48.
    if (content)
        setContent(content);
}

// Defaulted here, where Paint is complete, because unique_ptr must see the whole type to delete
// it.
OrvatDialog::~OrvatDialog() = default;

void OrvatDialog::setContent(QWidget *content)
{
    // Setting the same widget again must stop here, or the code below would delete it and then go
    // on to use it.
    if (m_content == content)
        return;
    // takeWidget() hands ownership back from the scroll area, so the old content has to be deleted
    // by hand.
    if (m_content)
        delete m_scroll->takeWidget();
    m_content = content;
    if (content) {
        // The padding becomes the content's own margins, so it scrolls along with the content
        // instead of framing the viewport.
        content->setContentsMargins(m_padding);
        m_scroll->setWidget(content);
        // The scroll area fills its widget's background; the card shows through instead.
        content->setAutoFillBackground(false);
        // Lets eventFilter see the layout requests of the content.
        content->installEventFilter(this);
    }
    updateGeometry();
}

// The padding is remembered as well as applied, so content set later gets it too.
void OrvatDialog::setContentPadding(const QMargins &padding)
{
    m_padding = padding;
    if (m_content)
        m_content->setContentsMargins(padding);
    updateGeometry();
}

QMargins OrvatDialog::shadowMargins() const
{
    return m_paint->shadow.extent();
}

QRect OrvatDialog::cardRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

// The card height that would show all the content at this width. Content whose height depends on
// its width, such as wrapped text, is asked for that width; other content gives its hinted height.
// Padding is added only when there is no content, since otherwise it is already in the content's
// margins.
int OrvatDialog::contentHeightFor(int cardWidth) const
{
    if (!m_content)
        return m_padding.top() + m_padding.bottom();
    if (m_content->hasHeightForWidth())
        return m_content->heightForWidth(cardWidth);
    return m_content->sizeHint().height();
}

// Assumes the widest card; only placeIn narrows it for a small window.
QSize OrvatDialog::sizeHint() const
{
    const QMargins m = shadowMargins();
    return {maxCardWidth + m.left() + m.right(),
            contentHeightFor(maxCardWidth) + m.top() + m.bottom()};
}

// Centres the card in the area and returns its rectangle grown by the shadow. In an area of 300 by
// 600 the room is 252 by 552, so content 700 high gets a card of 252 by 552 and scrolls. An area
// smaller than the two insets gives a size of 0, not a negative one.
QRect OrvatDialog::placeIn(const QRect &area) const
{
    const QRect room = area.adjusted(windowInset, windowInset, -windowInset, -windowInset);
    const int cardWidth = std::max(0, std::min(maxCardWidth, room.width()));
    const int cardHeight = std::max(0, std::min(contentHeightFor(cardWidth), room.height()));
    QRect card(0, 0, cardWidth, cardHeight);
    card.moveCenter(room.center());
    return card.marginsAdded(shadowMargins());
}

void OrvatDialog::resizeEvent(QResizeEvent *event)
{
    OrvatOverlaySurface::resizeEvent(event);
    const QRect card = cardRect();
    // A scroll bar only where the content is taller than the card: one shown
    // "as needed" narrows the content, which wraps once more and needs it.
    m_scroll->setVerticalScrollBarPolicy(contentHeightFor(card.width()) > card.height()
                                             ? Qt::ScrollBarAsNeeded
                                             : Qt::ScrollBarAlwaysOff);
    // Set after the policy, so the content is laid out with the scroll bar already decided.
    m_scroll->setGeometry(card);
}

bool OrvatDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Content that grows or shrinks moves the card to its new size.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The event is only observed; the base class still decides whether it is filtered out.
    return OrvatOverlaySurface::eventFilter(watched, event);
}

void OrvatDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // The shadow goes first because the card is painted over it.
    m_paint->shadow.paint(painter, card, cornerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::surface);
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
}

// Not a coroutine itself: the options are settled during the call and the task from present() is
// returned as it is. `dialog` must not be null, as it may be asked about clicks beside it.
QCoro::Task<std::any> showOrvatDialog(const QWidget *context, OrvatDialog *dialog,
                                      OrvatDialogDismissal dismissal)
{
    OverlayOptions options = OverlayOptions::modal(QColor(0, 0, 0, 0x8A));
    // MustAnswer comes first and removes every dismiss trigger, whatever the dialog says about
    // clicks beside it. A dismissible dialog that refuses such clicks keeps only the back action;
    // any other keeps the triggers set by modal().
    if (dismissal == OrvatDialogDismissal::MustAnswer)
        options.dismissOn = {};
    else if (!dialog->closesOnAClickBeside())
        options.dismissOn = DismissTrigger::BackAction;
    return OrvatOverlaySurface::present(context, dialog, std::move(options));
}

} // namespace orvat
