/*
 * Puts a file question to the user and hands the answer to a callback. choose() marks the chooser
 * busy and starts run(), a coroutine that first tries the portal over the session bus; with no
 * bus, or a portal that reports itself unavailable, openOwnDialog() takes over. Whichever way
 * answers clears m_busy before it calls back.
 */
#include "file_chooser.h"

#include "file_dialog.h"
#include "portal_file_request.h"

#include <QGuiApplication>
#include <QWidget>

namespace orvat {

FileChooser::FileChooser(QWidget *window, SessionBus::Connector connector, QObject *parent)
    : QObject(parent)
    , m_bus(new SessionBus(std::move(connector), this))
    , m_window(window)
{}

FileChooser::~FileChooser()
{
    if (m_portalRequest)
        m_portalRequest->close();
}

void FileChooser::choose(FileChoiceRequest request, Done done)
{
    Q_ASSERT(!m_busy);
    m_busy = true;
    run(QPointer<FileChooser>(this), std::move(request), std::move(done));
}

QCoro::Task<> FileChooser::run(QPointer<FileChooser> self, FileChoiceRequest request, Done done)
{
    // run() is static and holds only a QPointer, since the chooser can be destroyed during a
    // co_await; self is checked after each wait before it is used.
    const std::optional<QDBusConnection> bus = co_await self->m_bus->connection();
    if (!self)
        co_return;
    if (bus) {
        auto portal = std::make_shared<PortalFileRequest>(*bus);
        self->m_portalRequest = portal;
        const PortalChoice choice =
            co_await PortalFileRequest::choose(portal, request, self->portalParentWindow());
        if (!self)
            co_return;
        self->m_portalRequest.reset();
        if (choice.outcome != PortalChoice::Outcome::Unavailable) {
            // Cleared first, so that done may call choose() again straight away.
            self->m_busy = false;
            done(choice.outcome == PortalChoice::Outcome::Chosen
                     ? std::optional<QStringList>(choice.paths)
                     : std::nullopt);
            co_return;
        }
    }
    self->openOwnDialog(request, std::move(done));
}

void FileChooser::openOwnDialog(const FileChoiceRequest &request, Done done)
{
    openFileDialog(m_window, request,
                   [self = QPointer<FileChooser>(this),
                    done = std::move(done)](std::optional<QStringList> paths) {
                       if (self)
                           self->m_busy = false;
                       done(std::move(paths));
                   });
}

QString FileChooser::portalParentWindow() const
{
    // Only X11 window ids can be named across processes without more protocol.
    if (!m_window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // internalWinId() gives 0 while there is no native window and does not create one; id 60817415
    // becomes x11:3a00007.
    const WId id = m_window->window()->internalWinId();
    return id ? QStringLiteral("x11:") + QString::number(quint64(id), 16) : QString();
}

} // namespace orvat
