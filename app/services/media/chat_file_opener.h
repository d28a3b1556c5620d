#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace orvat {

enum class OpenFileResult {
    Done,
    FileNotFound,
    // The desktop has no application for it, or could not start one.
    NoAppToOpen,
    // A launcher, script or executable: never handed to the desktop.
    Refused,
};

// Opens received files with the user's default application. The file is
// handed over as a file URL, never through a shell.
class ChatFileOpener
{
public:
    // Opens a URL with the desktop's handler; false when nothing was opened.
    using Launcher = std::function<bool(const QUrl &)>;

    // The desktop's own handler (QDesktopServices).
    ChatFileOpener();
    explicit ChatFileOpener(Launcher launcher);

    OpenFileResult openChatFile(const QString &localPath) const;

private:
    Launcher m_launcher;
};

} // namespace orvat
