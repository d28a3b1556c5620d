#pragma once

#include "file_choice.h"
#include "session_bus.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvat {

class PortalFileRequest;

// Asks the user for files or a folder: in the desktop's own file chooser
// through the XDG desktop portal where one answers on the session bus,
// otherwise in Qt's file dialog, in Chinese. One question at a time. Nothing
// waits on the UI thread: the bus is reached off it and every call is
// asynchronous.
class FileChooser : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QStringList>)>;

    // `window` parents Qt's dialog and is the portal dialog's parent on X11;
    // `connector` reaches the bus (empty: the session bus).
    FileChooser(QWidget *window, SessionBus::Connector connector, QObject *parent = nullptr);
    // Closes the portal's dialog, if one is open.
    ~FileChooser() override;

    bool isBusy() const { return m_busy; }

    // `done` runs once: with the chosen paths, or with nothing when the user
    // chose none. Not to be called while busy.
    void choose(FileChoiceRequest request, Done done);

private:
    static QCoro::Task<> run(QPointer<FileChooser> self, FileChoiceRequest request, Done done);
    void openOwnDialog(const FileChoiceRequest &request, Done done);
    QString portalParentWindow() const;

    SessionBus *m_bus;
    QPointer<QWidget> m_window;
    bool m_busy = false;
    std::shared_ptr<PortalFileRequest> m_portalRequest;
};

} // namespace orvat
