#pragma once

#include "app/models/share/share_link.h"
#include "app/session/session_state.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace orvat {

class OrvatSecondaryAppBar;
class ProviderContainer;
class SharePosterCanvas;

// Shows the share poster page for `link` over `context`'s window and
// completes once it has closed. Nothing is shown without a provider scope.
QCoro::Task<> openSharePosterPreview(QWidget *context, ShareLink link);

// The poster of one share link: the preview scaled to the window, the status
// line and "另存为文件". Saving renders the poster once, records "poster_save"
// before the save dialog opens and saves the PNG through saveQrImage. The page
// belongs to the session it was opened under: once that changes it shows only
// a notice and drops what its running action brings back.
class SharePosterPreviewPage : public QWidget
{
    Q_OBJECT
public:
    SharePosterPreviewPage(ProviderContainer &container, ShareLink link, QWidget *parent = nullptr);
    ~SharePosterPreviewPage() override;

    // The preview's size for `availableWidth`: the width less 32, within
    // [1, 360], and 4/3 of it high.
    static QSizeF previewSize(qreal availableWidth);
    // "sorvane_" + type + "_" + id + "_" + milliseconds; the type comes from
    // the service and is kept to [A-Za-z0-9._-].
    static QString posterFileName(const ShareTarget &target, qint64 epochMillis);

    // "另存为文件": ignored while busy or under another session.
    void save();

    const ShareLink &link() const { return m_link; }
    bool isBusy() const { return m_busy; }
    // The status line, empty while none is set.
    QString status() const { return m_status; }
    // False once the session changed.
    bool sameSession() const;

    SharePosterCanvas *canvas() const { return m_canvas; }
    QPushButton *saveButton() const { return m_save; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend struct SharePosterFlows;

    void refresh();
    void setStatus(const QString &status);
    void setBusy(bool busy);
    void layoutPreview();
    void leave();

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
    const ShareLink m_link;
    const SessionIdentity m_identity;
    bool m_busy = false;
    bool m_signedOut = false;
    QString m_status;

    OrvatSecondaryAppBar *m_appBar = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_previewArea = nullptr;
    SharePosterCanvas *m_canvas = nullptr;
    QScrollArea *m_panel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QBoxLayout *m_buttons = nullptr;
    QPushButton *m_save = nullptr;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_signedOutNotice = nullptr;
};

} // namespace orvat
