#pragma once

#include "environment_badge_bounds.h"
#include "framework/plugins/preferences.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <optional>

namespace orvat {

class EnvironmentBadge;
class OrvatDialog;

// Wraps the whole app. While the environment badge is enabled and its dialog
// is not open, the badge floats above the child: at rest on the right or left
// edge, dragged anywhere within the bounds, snapped to the nearer side when
// dropped. The side and height are kept in the preferences across restarts.
// Activating the badge shows the diagnostics dialog on the root navigator.
class EnvironmentBadgeHost : public ConsumerWidget
{
    Q_OBJECT
public:
    // The host takes `child`.
    explicit EnvironmentBadgeHost(QWidget *child, QWidget *parent = nullptr);
    ~EnvironmentBadgeHost() override;

    QWidget *child() const { return m_child; }

    // The widget whose root overlay layer shows the dialog and whose router
    // names the page; without one the badge opens nothing.
    void setRootNavigator(QWidget *navigator);
    QWidget *rootNavigator() const { return m_navigator; }

    EnvironmentBadge *badge() const { return m_badge; }
    bool isBadgeShown() const;
    EnvironmentBadgePlacement placement() const { return m_placement; }
    bool isDialogOpen() const { return m_dialogOpen; }
    EnvironmentBadgeBounds bounds() const;

    // Shows the diagnostics dialog, unless it is open already or there is no
    // root navigator.
    void openDiagnostics();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void rebuild() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> restorePlacement(QPointer<EnvironmentBadgeHost> self,
                                          Preferences preferences, Logger logger);
    static QCoro::Task<> presentDialog(QPointer<EnvironmentBadgeHost> self,
                                       QPointer<QWidget> navigator, OrvatDialog *dialog,
                                       Logger logger);

    void layoutBadge();
    void panUpdated(QPointF delta);
    void panEnded();
    void panCancelled();
    void savePlacement();
    void setDialogOpen(bool open);
    QString pageName() const;
    Logger logger();

    QPointer<QWidget> m_child;
    EnvironmentBadge *m_badge;
    QPointer<QWidget> m_navigator;
    EnvironmentBadgePlacement m_placement;
    std::optional<QPointF> m_dragOffset;
    bool m_enabled = false;
    bool m_movedByUser = false;
    bool m_dialogOpen = false;
    bool m_restoreStarted = false;
};

} // namespace orvat
