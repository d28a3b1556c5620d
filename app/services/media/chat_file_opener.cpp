/*
 * Passes a local path through two checks, a regular file and then not a launcher, before the
 * injected launcher gets it as a URL.
 */
#include "chat_file_opener.h"

#include "launcher_file.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace orvat {

ChatFileOpener::ChatFileOpener()
    : ChatFileOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{}

ChatFileOpener::ChatFileOpener(Launcher launcher)
    : m_launcher(std::move(launcher))
{}

OpenFileResult ChatFileOpener::openChatFile(const QString &localPath) const
{
    const QFileInfo file(localPath);
    // A folder ends here too: isFile() holds only for a regular file or a link to one.
    if (localPath.isEmpty() || !file.isFile())
        return OpenFileResult::FileNotFound;
    if (isLauncherFile(localPath))
        return OpenFileResult::Refused;
    // An absolute path: a name starting with "-" can never pass for an option.
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    return m_launcher(url) ? OpenFileResult::Done : OpenFileResult::NoAppToOpen;
}

} // namespace orvat
