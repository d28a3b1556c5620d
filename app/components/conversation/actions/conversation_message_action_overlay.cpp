#include "conversation_message_action_overlay.h"

#include "action_grid_keys.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace orvat {

ActionGridPlacement placeActionGrid(int actionCount, const QRect &anchor, const QRect &screen,
                                    int topSafePadding)
{
    ActionGridPlacement placement;
    const int count = std::max(1, actionCount);
    const int fit = (screen.width() - 24) / ActionGridPlacement::cellWidth;
    placement.columns = std::min(count, std::max(2, fit));
    placement.rows = (count + placement.columns - 1) / placement.columns;
    const int width = placement.columns * ActionGridPlacement::cellWidth;
    const int height = placement.rows * ActionGridPlacement::cellHeight;
    const int centre = anchor.left() + anchor.width() / 2;
    const int left = screen.left() + 12;
    const int right = std::max(left, screen.left() + screen.width() - width - 12);
    const int x = std::clamp(centre - width / 2, left, right);
    const int aboveTop = anchor.top() - 18 - height;
    placement.below = aboveTop < screen.top() + topSafePadding + 12;
    const int y = placement.below ? anchor.bottom() + 1 + 18 : aboveTop;
    placement.rect = QRect(x, y, width, height);
    return placement;
}

namespace {

class ActionBarrier : public QWidget
{
public:
    ActionBarrier(const QRect &grid, std::function<void()> close)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , m_grid(grid)
        , m_close(std::move(close))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(QStringLiteral("关闭消息操作菜单"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_grid.contains(event->position().toPoint()))
            m_close();
        else
            QWidget::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_close();
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(m_grid), 12, 12);
        for (int i = 4; i > 0; --i) {
            painter.fillPath(path.translated(0, i), OrvatColors::withOpacity(Qt::black, 0.03));
        }
        painter.fillPath(path, OrvatColors::surface);
    }

private:
    QRect m_grid; // local
    std::function<void()> m_close;
};

} // namespace

ConversationMessageActionOverlayController::ConversationMessageActionOverlayController(
    QObject *parent)
    : QObject(parent)
{}

ConversationMessageActionOverlayController::~ConversationMessageActionOverlayController()
{
    if (m_barrier)
        delete m_barrier.data();
}

void ConversationMessageActionOverlayController::show(QWidget *context, const QRect &anchor,
                                                      QList<ConversationMessageAction> actions)
{
    dismiss();
    if (actions.isEmpty())
        return;
    QScreen *screen = nullptr;
    if (context && context->window()->windowHandle())
        screen = context->window()->windowHandle()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const ActionGridPlacement placement = placeActionGrid(int(actions.size()), anchor, area);
    const QRect grid = placement.rect.translated(-area.topLeft());

    auto *barrier = new ActionBarrier(grid, [this] { dismiss(); });
    barrier->setGeometry(area);
    for (int i = 0; i < actions.size(); ++i) {
        auto *cell = new QToolButton(barrier);
        const ConversationMessageAction action = actions.at(i);
        cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        cell->setIcon(action.icon);
        cell->setIconSize(QSize(21, 21));
        cell->setText(action.label);
        cell->setAccessibleName(action.label);
        cell->setAutoRaise(true);
        cell->setFont(orvatFont(12));
        cell->setCursor(Qt::PointingHandCursor);
        cell->setGeometry(grid.left() + (i % placement.columns) * ActionGridPlacement::cellWidth,
                          grid.top() + (i / placement.columns) * ActionGridPlacement::cellHeight,
                          ActionGridPlacement::cellWidth, ActionGridPlacement::cellHeight);
        watchActionGridKeys(cell, [this] { dismiss(); });
        connect(cell, &QToolButton::clicked, this, [this, action] {
            dismiss();
            if (action.onPressed)
                action.onPressed();
        });
    }
    connect(barrier, &QObject::destroyed, this, [this] { emit dismissed(); });
    m_barrier = barrier;
    barrier->show();
    if (auto *first = barrier->findChild<QToolButton *>())
        first->setFocus(Qt::PopupFocusReason);
}

void ConversationMessageActionOverlayController::dismiss()
{
    if (!m_barrier)
        return;
    QWidget *barrier = m_barrier;
    m_barrier.clear();
    barrier->hide();
    barrier->deleteLater();
}

} // namespace orvat
