#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace orvat {

// One cell of the action grid; `onPressed` runs after the grid has closed.
struct ConversationMessageAction
{
    QIcon icon;
    QString label;
    std::function<void()> onPressed;
};

// Where the grid goes: columns of 58 px cells, as many as fit the screen less
// 24 (at least 2, at most the number of actions); centred on the message,
// kept 12 from the screen's sides; above it (18 over its top) when that
// clears the top, else 18 under it.
struct ActionGridPlacement
{
    static constexpr int cellWidth = 58;
    static constexpr int cellHeight = 64;

    int columns = 0;
    int rows = 0;
    QRect rect; // in the screen's coordinates, as the anchor
    bool below = false;
};
ActionGridPlacement placeActionGrid(int actionCount, const QRect &anchor, const QRect &screen,
                                    int topSafePadding = 0);

// Shows at most one grid at a time: a frameless pop-up over the screen's
// available area whose barrier closes it when clicked outside the grid.
class ConversationMessageActionOverlayController : public QObject
{
    Q_OBJECT
public:
    explicit ConversationMessageActionOverlayController(QObject *parent = nullptr);
    ~ConversationMessageActionOverlayController() override;

    // `context` picks the screen (its window's); `anchor` is the message's
    // global rectangle. Any grid shown is dismissed first.
    void show(QWidget *context, const QRect &anchor, QList<ConversationMessageAction> actions);
    // Safe when nothing is shown.
    void dismiss();
    bool isShown() const { return !m_barrier.isNull(); }
    // The barrier window while shown (tests, accessibility).
    QWidget *barrier() const { return m_barrier; }

signals:
    void dismissed();

private:
    QPointer<QWidget> m_barrier;
};

} // namespace orvat
