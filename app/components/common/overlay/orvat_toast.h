#pragma once

#include "framework/state/state_provider.h"
#include "orvat_toast_type.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

class QWidget;

namespace orvat {

class OverlayEntry;
class OverlayLayer;
class OrvatToastMessage;

// The system-notice flag, for the life of the app: it belongs to the root
// provider scope, so it outlives the router (and its overlay layer), which
// is rebuilt on every session change.
inline const StateProvider<bool> toastSystemNoticeProvider(false);

// One-line feedback toasts. There is at most one toast per window: a new one
// replaces the one on screen at once, with no queue. While a system notice is
// up (the kicked-out notice), toasts are dropped.
//
// The toast on screen is kept by one OrvatToastPresenter per window, on the
// window's OrvatToastHost where it has one (it outlives the pages), else on
// its root overlay layer; these functions find it from any widget of the
// window.
// The system-notice flag is toastSystemNoticeProvider of the widget's provider
// scope; a window outside any scope has no system notice.
namespace OrvatToast {

inline constexpr std::chrono::milliseconds defaultDuration{3000};

// Shows `message`; `type` defaults to the type its words suggest. Returns at once.
void show(const QWidget *context, const QString &message,
          std::optional<OrvatToastType> type = std::nullopt,
          std::chrono::milliseconds duration = defaultDuration);
// Drops the toast on screen and every later one until clearSystemNotice().
void activateSystemNotice(const QWidget *context);
void clearSystemNotice(const QWidget *context);

} // namespace OrvatToast

class OrvatToastPresenter : public QObject
{
    Q_OBJECT
public:
    // The presenter of the window around `context`, made on first use; null
    // when the widget is in no window with a toast host or an overlay layer.
    static OrvatToastPresenter *of(const QWidget *context);

    // The toast shown, or null when a system notice dropped it.
    OrvatToastMessage *show(const QString &message,
                            std::optional<OrvatToastType> type = std::nullopt,
                            std::chrono::milliseconds duration = OrvatToast::defaultDuration);
    // Takes `toast` down early, if it is still the one on screen.
    void dismiss(const OrvatToastMessage *toast);
    void activateSystemNotice();
    void clearSystemNotice();
    bool isSystemNoticeActive() const;

    // The toast on screen, or null.
    OrvatToastMessage *currentToast() const;

private:
    explicit OrvatToastPresenter(OverlayLayer *layer);
    void removeCurrent();

    QPointer<OverlayLayer> m_layer;
    QPointer<OverlayEntry> m_current;
};

} // namespace orvat
