#pragma once

#include "plugins/portal_filters.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace orvat::test {

// The XDG desktop portal's file chooser on a bus, on a connection of its own:
// records every question it is asked and answers when the test says so, as the
// user would by choosing or cancelling.
class FakeFileChooserPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)
public:
    enum class Offers {
        FileChooser, // the interface, at `version`
        NameOnly,    // the portal's name, without a file chooser behind it
    };

    struct Request
    {
        QString method; // "OpenFile" or "SaveFile"
        QString parentWindow;
        QString title;
        QVariantMap options; // filters decoded under "filters" as QList<PortalFilter>
        QString handle;
        bool closed = false;
        bool answered = false;
    };

    FakeFileChooserPortal(const QString &busAddress, Offers offers = Offers::FileChooser,
                          uint version = 4);
    ~FakeFileChooserPortal() override;

    // Takes the portal's name; false when the bus or the name is not to be had.
    bool start();
    // Gives the name up, as a portal that crashed.
    void stop();

    // Answers request `index`: 0 chosen, 1 cancelled, 2 ended otherwise.
    void respond(int index, uint response, const QStringList &uris = {});

    uint version() const { return m_version; }
    QList<Request> requests;

public slots:
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &title,
                             const QVariantMap &options);
    QDBusObjectPath SaveFile(const QString &parentWindow, const QString &title,
                             const QVariantMap &options);

private:
    QDBusObjectPath record(const QString &method, const QString &parentWindow, const QString &title,
                           QVariantMap options);
    void onClosed(const QString &handle);

    QString m_connectionName;
    QDBusConnection m_connection;
    Offers m_offers;
    uint m_version;
};

} // namespace orvat::test
