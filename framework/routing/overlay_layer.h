#pragma once

#include "overlay_entry.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvat {

// Entries above a host widget's content (the router view's pages): dialogs,
// sheets and toasts. Entries follow the host's size; a modal entry blocks the
// input below it and holds the keyboard focus until it is dismissed.
class OverlayLayer : public QObject
{
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget *host);
    ~OverlayLayer() override;

    // The layer of the nearest host around `widget`, or null.
    static OverlayLayer *of(const QWidget *widget);

    QWidget *host() const { return m_host; }

    // On a host wider than `maxWidth`, entries are placed within a centred
    // column that wide (the pages' column); 0, the default, is the whole host.
    // An entry whose options ask for the whole host (OverlayArea) ignores it.
    void setContentColumnWidth(int maxWidth);
    int contentColumnWidth() const { return m_columnWidth; }
    // The column in the host's coordinates.
    QRect contentArea() const;

    // The part of `area` a column of at most `maxWidth` takes, centred
    // horizontally, full height; all of `area` when `maxWidth` is 0 or the
    // area is no wider.
    static QRect centredColumn(const QRect &area, int maxWidth);

    // Shows `content` (the layer takes it) and returns its entry.
    OverlayEntry *insert(QWidget *content, OverlayOptions options = {});
    // Shows `content` and resolves with the value it is dismissed with.
    QCoro::Task<std::any> showModal(QWidget *content,
                                    OverlayOptions options = OverlayOptions::modal());

    // Bottom first, in stacking order.
    QList<OverlayEntry *> entries() const;
    // The top modal entry that is not suspended.
    OverlayEntry *topModal() const;

    // The back action while the layer is in front: asks the top modal to go
    // if it allows it (OverlayEntry::requestDismiss). True when a modal was
    // open (the action is used up).
    bool handleBack();

    // `widget`'s rectangle in the layer's coordinates (for anchored menus).
    QRect rectOf(const QWidget *widget) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class OverlayEntry;
    void detach(OverlayEntry *entry);
    void restack();
    // Hides what the top page entry covers and shows again what it no longer does.
    void updateCovered();

    QPointer<QWidget> m_host;
    QList<QPointer<OverlayEntry>> m_entries; // stacking order
    QList<QPointer<QWidget>> m_covered;      // hidden here, shown again here
    quint64 m_nextSequence = 0;
    int m_columnWidth = 0;
};

} // namespace orvat
