/*
 * Serves the file chooser's two methods on a bus and keeps each question until a test answers it.
 * Both go through record(), which exports an object for the request and returns its path at once.
 * The outcome comes later, either as the Response signal that respond() sends or as a Close call
 * from the client, which marks the entry closed. Entries are only appended here, so a test can
 * address a request by its index.
 */
#include "fake_file_chooser_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUuid>

namespace orvat::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The object of one request; a client closes the dialog through it.
class PortalRequestObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit PortalRequestObject(std::function<void()> onClose, QObject *parent)
        : QObject(parent)
        , m_onClose(std::move(onClose))
    {}

public slots:
    // The callback takes this object off the bus but does not delete it, so it outlives its own
    // call. The portal, as its parent, deletes it.
    void Close() { m_onClose(); }

private:
    std::function<void()> m_onClose;
};
} // namespace

// The random suffix gives each portal a connection of its own, since connectToBus() returns the
// existing connection when a name is already in use.
FakeFileChooserPortal::FakeFileChooserPortal(const QString &busAddress, Offers offers, uint version)
    : m_connectionName(QStringLiteral("fake_file_chooser_portal_") +
                       QUuid::createUuid().toString(QUuid::Id128))
    , m_connection(QDBusConnection::connectToBus(busAddress, m_connectionName))
    , m_offers(offers)
    , m_version(version)
{
    registerPortalFilterTypes();
}

FakeFileChooserPortal::~FakeFileChooserPortal()
{
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakeFileChooserPortal::start()
{
    if (!m_connection.isConnected())
        return false;
    // The object is exported before the name is taken, so a client that sees the name appear can
    // call it straight away.
    if (m_offers == Offers::FileChooser &&
        !m_connection.registerObject(
            kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties))
        return false;
    return m_connection.registerService(kService);
}

void FakeFileChooserPortal::stop()
{
    m_connection.unregisterService(kService);
    // The tree includes the request objects, whose paths lie below kPath.
    m_connection.unregisterObject(kPath, QDBusConnection::UnregisterTree);
}

QDBusObjectPath FakeFileChooserPortal::OpenFile(const QString &parentWindow, const QString &title,
                                                const QVariantMap &options)
{
    return record(QStringLiteral("OpenFile"), parentWindow, title, options);
}

QDBusObjectPath FakeFileChooserPortal::SaveFile(const QString &parentWindow, const QString &title,
                                                const QVariantMap &options)
{
    return record(QStringLiteral("SaveFile"), parentWindow, title, options);
}

QDBusObjectPath FakeFileChooserPortal::record(const QString &method, const QString &parentWindow,
                                              const QString &title, QVariantMap options)
{
    // Nested D-Bus structures arrive as an undecoded QDBusArgument. Decoding them here lets tests
    // compare filters by value.
    const auto filters = options.constFind(QStringLiteral("filters"));
    if (filters != options.constEnd() && filters->canConvert<QDBusArgument>())
        options.insert(
            QStringLiteral("filters"),
            QVariant::fromValue(qdbus_cast<QList<PortalFilter>>(filters->value<QDBusArgument>())));
    // The request's path, as the portal makes it: the caller's unique name and token.
    QString sender = message().service().mid(1);
    // A caller ":1.42" with the token "t1" gets a path ending in "/request/1_42/t1".
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                           options.value(QStringLiteral("handle_token")).toString();
    // Exported before the path is returned, so the client can close the request as soon as it
    // knows it.
    auto object = new PortalRequestObject([this, handle] { onClosed(handle); }, this);
    m_connection.registerObject(handle, object, QDBusConnection::ExportAllSlots);
    requests.append({method, parentWindow, title, options, handle});
    return QDBusObjectPath(handle);
}

void FakeFileChooserPortal::onClosed(const QString &handle)
{
    for (Request &request : requests) {
        if (request.handle == handle)
            request.closed = true;
    }
    m_connection.unregisterObject(handle);
}

void FakeFileChooserPortal::respond(int index, uint response, const QStringList &uris)
{
    // The index must name a recorded request. The reference holds because nothing is appended
    // before the function ends.
    Request &request = requests[index];
    request.answered = true;
    QVariantMap results;
    // Any other response goes out with an empty result map, even if URIs were passed.
    if (response == 0)
        results.insert(QStringLiteral("uris"), uris);
    QDBusMessage signal =
        QDBusMessage::createSignal(request.handle, kRequestInterface, QStringLiteral("Response"));
    signal << response << results;
    m_connection.send(signal);
    m_connection.unregisterObject(request.handle);
}

} // namespace orvat::test

#include "fake_file_chooser_portal.moc"
