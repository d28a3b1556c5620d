/*
 * Places a grid of message actions near an anchor rectangle and shows it on the root overlay
 * layer. show() closes the earlier grid, maps the global anchor into the host's coordinates,
 * computes the placement, builds one button per action and hands the card to the layer. A click on
 * a cell and Escape both lead back to dismiss(). m_entry alone tells whether a grid is shown, and
 * it is cleared by dismiss() and by the entry's own dismissed signal.
 */
#include "conversation_message_action_overlay.h"

#include "action_grid_keys.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>

namespace orvat {

ActionGridPlacement placeActionGrid(int actionCount, const QRect &anchor, const QRect &screen,
                                    int topSafePadding)
{
    ActionGridPlacement placement;
    // Zero or fewer actions are placed as one, which keeps columns at 1 or more and the division
    // for the rows defined.
    const int count = std::max(1, actionCount);
    const int fit = (screen.width() - 24) / ActionGridPlacement::cellWidth;
    placement.columns = std::min(count, std::max(2, fit));
    // Rounds up. With 8 actions on a screen 360 wide, fit is 336 / 58 = 5, so there are 5 columns
    // and (8 + 4) / 5 = 2 rows, a grid of 290 by 128.
    placement.rows = (count + placement.columns - 1) / placement.columns;
    const int width = placement.columns * ActionGridPlacement::cellWidth;
    const int height = placement.rows * ActionGridPlacement::cellHeight;
    const int centre = anchor.left() + anchor.width() / 2;
    const int left = screen.left() + 12;
    // The max keeps right from falling below left when the grid is wider than the screen, since
    // std::clamp needs ordered bounds; the grid then starts at the left margin. On the 360 wide
    // screen right is 58, so a message centred at 250 asks for x = 105 and gets 58.
    const int right = std::max(left, screen.left() + screen.width() - width - 12);
    const int x = std::clamp(centre - width / 2, left, right);
    const int aboveTop = anchor.top() - 18 - height;
    placement.below = aboveTop < screen.top() + topSafePadding + 12;
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. An anchor at top
    // 100 and 40 high has bottom 139, so the grid starts at 158.
    const int y = placement.below ? anchor.bottom() + 1 + 18 : aboveTop;
    placement.rect = QRect(x, y, width, height);
    return placement;
}

namespace {

// The grid's card: a light shadow under a white rounded surface, the cells on it.
class ActionGrid : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect().adjusted(0, 0, 0, -kShadow)), 12, 12);
        // Four faint copies of the card, shifted down by 4 to 1 pixels, overlap most next to the
        // card, so the shadow fades downwards.
        for (int i = kShadow; i > 0; --i)
            painter.fillPath(path.translated(0, i), OrvatColors::withOpacity(Qt::black, 0.03));
        painter.fillPath(path, OrvatColors::surface);
    }

public:
    static constexpr int kShadow = 4;
};

} // namespace

ConversationMessageActionOverlayController::ConversationMessageActionOverlayController(
    QObject *parent)
    : QObject(parent)
{}

ConversationMessageActionOverlayController::~ConversationMessageActionOverlayController()
{
    // The cells' key callbacks hold a bare pointer to this controller, so the grid is taken down
    // with it.
    if (m_entry)
        m_entry->dismiss();
}

void ConversationMessageActionOverlayController::show(QWidget *context, const QRect &anchor,
                                                      QList<ConversationMessageAction> actions)
{
    // Comes before the checks below, so a call with no actions or no overlay still closes the
    // earlier grid.
    dismiss();
    OverlayLayer *layer = context ? rootOverlayLayer(context) : nullptr;
    if (actions.isEmpty() || !layer || !layer->host())
        return;
    // The pages' column of the window is the screen the grid keeps inside;
    // never a window of its own over the desktop.
    QWidget *host = layer->host();
    const QRect area = layer->contentArea();
    const QRect local(host->mapFromGlobal(anchor.topLeft()), anchor.size());
    const ActionGridPlacement placement = placeActionGrid(int(actions.size()), local, area);

    auto *grid = new ActionGrid;
    grid->setObjectName(QStringLiteral("conversation-message-action-grid"));
    for (int i = 0; i < actions.size(); ++i) {
        auto *cell = new QToolButton(grid);
        // The click handler captures this copy, because the list ends with show().
        const ConversationMessageAction action = actions.at(i);
        cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        cell->setIcon(action.icon);
        cell->setIconSize(QSize(21, 21));
        cell->setText(action.label);
        cell->setAccessibleName(action.label);
        cell->setAutoRaise(true);
        cell->setFont(orvatFont(12));
        cell->setCursor(Qt::PointingHandCursor);
        // Fills row by row: with 5 columns, index 7 lands in column 2, row 1, at (116, 64).
        cell->setGeometry((i % placement.columns) * ActionGridPlacement::cellWidth,
                          (i / placement.columns) * ActionGridPlacement::cellHeight,
                          ActionGridPlacement::cellWidth, ActionGridPlacement::cellHeight);
        watchActionGridKeys(cell, [this] { dismiss(); });
        connect(cell, &QToolButton::clicked, this, [this, action] {
            dismiss();
            if (action.onPressed)
                action.onPressed();
        });
    }

    OverlayOptions options = OverlayOptions::modal(Qt::transparent);
    options.barrierLabel = QStringLiteral("关闭消息操作菜单");
    // Makes room under the cells for the shadow. paintEvent() takes the same height off again, so
    // the white surface matches the cells exactly.
    const QRect rect = placement.rect.adjusted(0, 0, 0, ActionGrid::kShadow);
    // The position is fixed when the grid is shown; the callback ignores its arguments and does
    // not follow a later change of the area.
    options.placement = OverlayPlacement([rect](const QRect &, const QWidget *) { return rect; });
    OverlayEntry *entry = layer->insert(grid, std::move(options));
    // The entry goes later; the grid is closed now.
    connect(entry, &OverlayEntry::dismissed, this, [this] {
        // Cleared before the signal, so a listener that asks isShown() gets false.
        m_entry.clear();
        emit dismissed();
    });
    m_entry = entry;
    // Focus has to be on a cell for the watched keys to work, as the filters sit on the cells.
    if (auto *first = grid->findChild<QToolButton *>())
        first->setFocus(Qt::PopupFocusReason);
}

void ConversationMessageActionOverlayController::dismiss()
{
    if (!m_entry)
        return;
    // m_entry is emptied before the entry is told to go, so a nested call to dismiss() finds
    // nothing left to do.
    OverlayEntry *entry = m_entry;
    m_entry.clear();
    entry->dismiss();
}

QWidget *ConversationMessageActionOverlayController::barrier() const
{
    return m_entry && m_entry->content() ? m_entry->content()->parentWidget() : nullptr;
}

} // namespace orvat
