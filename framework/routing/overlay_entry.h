#pragma once

#include "overlay_options.h"
#include "pending_result.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace orvat {

class OverlayFrame;
class OverlayLayer;

// One entry on an overlay layer (a dialog, a sheet, a toast). It goes away
// once dismissed; hold it in a QPointer.
class OverlayEntry : public QObject
{
    Q_OBJECT
public:
    ~OverlayEntry() override;

    QWidget *content() const { return m_content; }
    const OverlayOptions &options() const { return m_options; }
    bool isModal() const { return m_options.barrier == OverlayBarrier::Modal; }
    bool isDismissed() const { return m_dismissed; }
    // A suspended entry steps aside, hidden with its layer acting as if it were
    // gone (no focus, no back action, covers nothing), until resumed. For a
    // pushed page while a route page is shown above it.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    // Removes the entry (its content is deleted) and resolves result() with
    // `value`. Later calls do nothing.
    void dismiss(std::any value = {});
    // What a dismissal the user asks for (a barrier click or the back action,
    // as the options allow) does: with a handler, the handler runs instead of
    // dismiss(), so the content decides whether it goes, as a page's leave
    // guard does for a page.
    void setDismissRequestHandler(std::function<void()> handler);
    // The user asked the entry to go: the handler, else dismiss().
    void requestDismiss();
    // The value the entry is dismissed with; empty when it is dismissed by the
    // barrier, the back action, or its layer going away.
    QCoro::Task<std::any> result() const { return m_result.wait(); }

signals:
    void dismissed();

private:
    friend class OverlayLayer;
    friend class OverlayFrame;
    OverlayEntry(OverlayLayer *layer, QWidget *content, OverlayOptions options, quint64 sequence);

    void layout();
    void takeFocus();

    QPointer<OverlayLayer> m_layer;
    QPointer<OverlayFrame> m_frame;
    QPointer<QWidget> m_content;
    OverlayOptions m_options;
    quint64 m_sequence;
    PendingResult m_result;
    std::function<void()> m_dismissRequest;
    QPointer<QWidget> m_savedFocus;
    QPointer<QWidget> m_suspendedFocus;
    bool m_dismissed = false;
    bool m_suspended = false;
};

} // namespace orvat
