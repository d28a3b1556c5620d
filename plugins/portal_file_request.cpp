/*
 * Asks the desktop portal for files and waits for the answer, which comes as a Response signal on
 * a request object and not as the reply to the call. choose probes the interface version, listens
 * on the predicted request path, sends the call and then waits for settled unless the request has
 * already ended. A response, close or the portal leaving the bus ends the request through settle;
 * each checks m_settled first, so the first one wins. m_handle names the request whose dialog
 * closeDialog closes.
 */
#include "portal_file_request.h"

#include "portal_filters.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QUrl>
#include <QUuid>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

namespace orvat {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// The portal added choosing folders in version 3 of the interface.
constexpr uint kDirectoryVersion = 3;

// Where the portal puts the request of `token`: known before the call, so the
// answer cannot come before we listen for it.
QString requestPath(const QString &uniqueName, const QString &token)
{
    // The bus name loses its leading colon and its dots become underscores: ":1.42" with token
    // "t1" gives "/org/freedesktop/portal/desktop/request/1_42/t1".
    QString sender = uniqueName;
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QVariantMap options(const FileChoiceRequest &request, const QString &token)
{
    // The portal ends the request's path with handle_token, so this must be the same token that
    // requestPath was given. Options without a value are left out, which leaves the portal to its
    // defaults.
    QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("modal"), true}};
    if (!request.acceptLabel.isEmpty())
        options.insert(QStringLiteral("accept_label"), request.acceptLabel);
    if (request.kind == FileChoiceRequest::Kind::OpenFiles)
        options.insert(QStringLiteral("multiple"), true);
    if (request.kind == FileChoiceRequest::Kind::Directory)
        options.insert(QStringLiteral("directory"), true);
    if (!request.filters.isEmpty()) {
        QList<PortalFilter> filters;
        for (const FileTypeFilter &filter : request.filters)
            filters.append(toPortalFilter(filter));
        // Qt can marshal this list only after registerPortalFilterTypes has run, which the
        // constructor sees to.
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
    }
    // A path on the bus is a byte string ending in a NUL.
    if (!request.directory.isEmpty())
        options.insert(QStringLiteral("current_folder"),
                       QFile::encodeName(request.directory) + '\0');
    if (request.kind == FileChoiceRequest::Kind::SaveFile && !request.suggestedName.isEmpty())
        options.insert(QStringLiteral("current_name"), request.suggestedName);
    return options;
}

QStringList textList(const QVariant &value)
{
    // A value from the bus may still be a marshalled QDBusArgument, which has to be unpacked with
    // qdbus_cast.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QStringList>(value.value<QDBusArgument>());
    return value.toStringList();
}

// Only files on this machine: the portal names them with file: URIs.
QStringList localPaths(const QStringList &uris)
{
    QStringList paths;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        // Other URIs are skipped and the rest keep their order. If none is local the list is
        // empty, which onResponse treats as cancelled.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

const PortalChoice kUnavailable{PortalChoice::Outcome::Unavailable, {}};
} // namespace

PortalFileRequest::PortalFileRequest(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    registerPortalFilterTypes();
    // A portal that goes while its dialog is open never answers.
    auto watcher = new QDBusServiceWatcher(kService, m_connection,
                                           QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &PortalFileRequest::onPortalGone);
}

PortalFileRequest::~PortalFileRequest()
{
    // Each disconnect has to name the same service, path, interface, signal and slot as the
    // connect in listenOn, or it matches nothing.
    for (const QString &path : std::as_const(m_listening))
        m_connection.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                                SLOT(onResponse(uint, QVariantMap)));
}

// self is taken by value, so the coroutine keeps the object alive while it is suspended, even if
// the caller drops its own pointer. An object serves one request: m_settled is never reset, so a
// second call would return the first choice.
QCoro::Task<PortalChoice> PortalFileRequest::choose(std::shared_ptr<PortalFileRequest> self,
                                                    FileChoiceRequest request, QString parentWindow)
{
    self->m_request = request;
    QDBusMessage probe = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    probe << kFileChooser << QStringLiteral("version");
    QDBusPendingCall probeCall = self->m_connection.asyncCall(probe, kCallLimitMs);
    const QDBusMessage probed = co_await probeCall;
    // close or the portal's departure may have ended the request during the probe. No dialog has
    // been asked for yet, and none may open now.
    if (self->m_settled) {
        PortalChoice choice = self->m_choice;
        co_return choice;
    }
    // No portal, or one without a file chooser (it exports the interface only
    // where a desktop backend provides it).
    if (probed.type() != QDBusMessage::ReplyMessage || probed.arguments().isEmpty())
        co_return kUnavailable;
    // The property arrives wrapped in a D-Bus variant. Anything that is not a number reads as 0,
    // which rules out choosing folders but still lets files be asked for.
    const uint version = probed.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
    if (request.kind == FileChoiceRequest::Kind::Directory && version < kDirectoryVersion)
        co_return kUnavailable;

    // Id128 writes the UUID as 32 hex digits without braces or dashes, which matters because an
    // object path element may hold only letters, digits and underscores.
    const QString token = QStringLiteral("sorvane_") + QUuid::createUuid().toString(QUuid::Id128);
    self->listenOn(requestPath(self->m_connection.baseService(), token));
    const bool saving = request.kind == FileChoiceRequest::Kind::SaveFile;
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kFileChooser,
                                                      saving ? QStringLiteral("SaveFile")
                                                             : QStringLiteral("OpenFile"));
    ask << parentWindow << fileChoiceTitle(request) << options(request, token);
    QDBusPendingCall askCall = self->m_connection.asyncCall(ask, kCallLimitMs);
    const QDBusMessage asked = co_await askCall;
    // The Response signal may come before this reply, or close may have been called meanwhile.
    // m_choice then holds the result already, and the reply no longer matters.
    if (!self->m_settled) {
        if (asked.type() != QDBusMessage::ReplyMessage) {
            // It may still show the dialog after we stopped waiting: close it
            // before showing one of our own.
            self->closeDialog();
            co_return kUnavailable;
        }
        // Portals older than the predictable path answer with another one.
        const QString handle = asked.arguments().value(0).value<QDBusObjectPath>().path();
        // Listening on the new path also moves m_handle there, so a later close reaches the
        // request the portal really made.
        if (!handle.isEmpty() && handle != self->m_handle)
            self->listenOn(handle);
    }
    // Nothing suspends between this check and the wait, so settled cannot be emitted in between
    // and missed, which would leave the waiter hanging.
    if (!self->m_settled) {
        const std::shared_ptr<PortalFileRequest> waiting = self;
        co_await qCoro(waiting.get(), &PortalFileRequest::settled);
    }
    PortalChoice choice = self->m_choice;
    co_return choice;
}

void PortalFileRequest::close()
{
    if (m_settled)
        return;
    // Before the portal has been asked, m_handle is empty and this sends nothing; choose then sees
    // m_settled after its probe and stops. The message goes out before settle, which may resume
    // the waiter at once.
    closeDialog();
    settle({PortalChoice::Outcome::Cancelled, {}});
}

void PortalFileRequest::onResponse(uint response, const QVariantMap &results)
{
    if (m_settled)
        return;
    // 0: chosen; 1: cancelled by the user; 2: ended some other way.
    if (response != 0) {
        settle({PortalChoice::Outcome::Cancelled, {}});
        return;
    }
    QStringList paths = localPaths(textList(results.value(QStringLiteral("uris"))));
    if (paths.isEmpty()) {
        settle({PortalChoice::Outcome::Cancelled, {}});
        return;
    }
    if (m_request.kind == FileChoiceRequest::Kind::SaveFile)
        paths = {withDefaultSuffix(paths.constFirst(), m_request.defaultSuffix)};
    // Only OpenFiles asks for several files, so for the other kinds any path after the first is
    // dropped.
    if (m_request.kind != FileChoiceRequest::Kind::OpenFiles)
        paths = paths.mid(0, 1);
    settle({PortalChoice::Outcome::Chosen, paths});
}

void PortalFileRequest::onPortalGone()
{
    if (!m_settled)
        settle(kUnavailable);
}

void PortalFileRequest::listenOn(const QString &handle)
{
    m_handle = handle;
    // This keeps each path in m_listening once, so the destructor disconnects it once.
    if (m_listening.contains(handle))
        return;
    // Only the portal itself may answer: the bus drops the same signal sent by
    // anybody else.
    m_connection.connect(kService, handle, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    m_listening.append(handle);
}

void PortalFileRequest::settle(PortalChoice choice)
{
    // Both fields must be stored before the signal goes out, since emitting it may resume choose,
    // which reads m_choice.
    m_settled = true;
    m_choice = std::move(choice);
    emit settled();
}

void PortalFileRequest::closeDialog()
{
    if (m_handle.isEmpty())
        return;
    // send does not wait for a reply, so closing a dialog never blocks, and a failure goes
    // unnoticed here.
    m_connection.send(
        QDBusMessage::createMethodCall(kService, m_handle, kRequest, QStringLiteral("Close")));
}

} // namespace orvat
