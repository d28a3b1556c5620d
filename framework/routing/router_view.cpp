#include "router_view.h"

#include "framework/widgets/keyboard_focus_area.h"
#include "navigator_stack.h"
#include "navigator_view.h"
#include "overlay_layer.h"
#include "page_record.h"
#include "router.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace orvat {

// Its one item takes the overlay's column: centred, at most the overlay's
// column width, full height.
class RouterView::ColumnLayout : public QLayout
{
public:
    ColumnLayout(QWidget *parent, const OverlayLayer *overlay)
        : QLayout(parent)
        , m_overlay(overlay)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~ColumnLayout() override { delete m_item; }

    // After the overlay's column width changed.
    void relayout()
    {
        invalidate();
        if (parentWidget())
            setGeometry(parentWidget()->rect());
    }

    void addItem(QLayoutItem *item) override
    {
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem *takeAt(int index) override
    {
        if (index != 0)
            return nullptr;
        return std::exchange(m_item, nullptr);
    }
    QSize sizeHint() const override { return m_item ? m_item->sizeHint() : QSize(); }
    QSize minimumSize() const override { return m_item ? m_item->minimumSize() : QSize(); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        if (m_item)
            m_item->setGeometry(OverlayLayer::centredColumn(rect, m_overlay->contentColumnWidth()));
    }

private:
    const OverlayLayer *m_overlay;
    QLayoutItem *m_item = nullptr;
};

RouterView::RouterView(Router *router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_overlay(new OverlayLayer(this))
{
    setObjectName(QStringLiteral("router-view"));
    setProperty(kRouterProperty, QVariant::fromValue(QPointer<Router>(router)));
    setProperty(kNavigatorProperty,
                QVariant::fromValue(QPointer<NavigatorStack>(router->rootNavigator())));
    m_layout = new ColumnLayout(this, m_overlay);
    m_layout->addWidget(new NavigatorView(router->rootNavigator(), this));
    // The mouse back button reaches the widget under the pointer first, which
    // may take it; watch for it before anyone does.
    qApp->installEventFilter(this);
}

void RouterView::setContentColumn(int maxWidth, const QColor &backdrop, const QColor &edge)
{
    m_backdrop = backdrop;
    m_edge = edge;
    m_overlay->setContentColumnWidth(std::max(0, maxWidth));
    m_layout->relayout();
    update();
}

QRect RouterView::contentColumn() const
{
    return m_overlay->contentArea();
}

void RouterView::paintEvent(QPaintEvent *)
{
    const QRect column = contentColumn();
    if (column.width() >= width())
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, column.left(), height()), m_backdrop);
    painter.fillRect(QRect(column.right() + 1, 0, width() - column.right() - 1, height()),
                     m_backdrop);
    painter.fillRect(column, palette().window());
    if (m_edge.alpha() > 0) {
        painter.fillRect(QRect(column.left() - 1, 0, 1, height()), m_edge);
        painter.fillRect(QRect(column.right() + 1, 0, 1, height()), m_edge);
    }
}

namespace {

bool isBackKey(const QKeyEvent &event)
{
    return (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) ||
           (event.key() == Qt::Key_Left && event.modifiers() == Qt::AltModifier);
}

} // namespace

void RouterView::keyPressEvent(QKeyEvent *event)
{
    if (!isBackKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    backAction();
}

bool RouterView::eventFilter(QObject *watched, QEvent *event)
{
    // With nothing focused (the focused control left with its page) keys go
    // to the window itself, past this view: the back keys still go back.
    if (event->type() == QEvent::KeyPress && watched != this && watched == window() &&
        !QApplication::focusWidget() && isBackKey(*static_cast<QKeyEvent *>(event))) {
        backAction();
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    if (mouse->button() == Qt::BackButton) {
        backAction();
        return true;
    }
    if (event->spontaneous())
        takeClickFocus(widget, mouse);
    return QWidget::eventFilter(watched, event);
}

void RouterView::takeClickFocus(QWidget *receiver, const QMouseEvent *press)
{
    // The application has already given the focus to the first widget from
    // the one under the pointer up that takes it on a click; this view stands
    // last in that line. A press nothing took reaches the parents too.
    QWidget *under = receiver->childAt(press->position().toPoint());
    QWidget *pressed = under ? under : receiver;
    QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == pressed || focused->isAncestorOf(pressed)))
        return;
    if (keepsFocusOnClick(pressed))
        return;
    setFocus(Qt::MouseFocusReason);
}

void RouterView::backAction()
{
    if (m_overlay->handleBack())
        return;
    if (m_router)
        m_router->back();
}

} // namespace orvat
