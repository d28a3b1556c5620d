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

class OverlayEntry;

// One cell of the action grid; `onPressed` runs after the grid has closed.
struct ConversationMessageAction
{
    QIcon icon;
    QString label;
    std::function<void()> onPressed;
};

// Where the grid goes on `screen` (the overlay's area): columns of 58 px
// cells, as many as fit the screen less 24 (at least 2, at most the number of actions); centred on the message,
// kept 12 from the screen's sides; above it (18 over its top) when that
// clears the top, else 18 under it.
struct ActionGridPlacement
{
    static constexpr int cellWidth = 58;
    static constexpr int cellHeight = 64;

    int columns = 0;
    int rows = 0;
    QRect rect; // in the coordinates of the screen and the anchor
    bool below = false;
};
ActionGridPlacement placeActionGrid(int actionCount, const QRect &anchor, const QRect &screen,
                                    int topSafePadding = 0);

// Shows at most one grid at a time, on the window's root overlay: a card over
// a transparent barrier that covers the window and closes the grid when
// clicked outside it.
class ConversationMessageActionOverlayController : public QObject
{
    Q_OBJECT
public:
    explicit ConversationMessageActionOverlayController(QObject *parent = nullptr);
    ~ConversationMessageActionOverlayController() override;

    // `context` finds the overlay (nothing is shown without one); `anchor` is
    // the message's global rectangle. Any grid shown is dismissed first.
    void show(QWidget *context, const QRect &anchor, QList<ConversationMessageAction> actions);
    // Safe when nothing is shown.
    void dismiss();
    bool isShown() const { return !m_entry.isNull(); }
    // The barrier while shown, the grid's cells inside it (tests, accessibility).
    QWidget *barrier() const;

signals:
    void dismissed();

private:
    QPointer<OverlayEntry> m_entry;
};

} // namespace orvat
