#pragma once

#include "file_choice.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// How a request to the portal's file chooser ended. Unavailable: no portal, or
// one without a file chooser that can do this, or it went away; the caller
// shows a dialog of its own instead.
struct PortalChoice
{
    enum class Outcome { Chosen, Cancelled, Unavailable };

    Outcome outcome = Outcome::Unavailable;
    QStringList paths; // local paths, when chosen
};

// One question to the desktop's file chooser through the XDG desktop portal
// (org.freedesktop.portal.FileChooser on the session bus). Every bus call is
// asynchronous and bounded; the user's own time to choose is not. Shared by
// whoever waits for it and whoever may close it, so the waiter is always let go.
class PortalFileRequest : public QObject
{
    Q_OBJECT
public:
    explicit PortalFileRequest(QDBusConnection connection);
    ~PortalFileRequest() override;

    // Asks the portal; `parentWindow` is the portal's window identifier
    // ("x11:<hex id>", or empty).
    static QCoro::Task<PortalChoice> choose(std::shared_ptr<PortalFileRequest> self,
                                            FileChoiceRequest request, QString parentWindow);

    // Ends the request as cancelled and has the portal close its dialog.
    void close();

    static constexpr int kCallLimitMs = 5000;

signals:
    void settled();

private slots:
    void onResponse(uint response, const QVariantMap &results);
    void onPortalGone();

private:
    void listenOn(const QString &handle);
    void settle(PortalChoice choice);
    void closeDialog();

    QDBusConnection m_connection;
    FileChoiceRequest m_request;
    QStringList m_listening;
    QString m_handle;
    bool m_settled = false;
    PortalChoice m_choice;
};

} // namespace orvat
