/*
 * Decides whether opening a file could run something, using three tests of which one match is
 * enough. The name is checked first, then the executable bit, and last the content, which is the
 * test that has to read the file. A false result means that none of the three matched.
 */
#include "launcher_file.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace orvat {

bool isLauncherFile(const QString &path)
{
    static const QStringList suffixes{
        QStringLiteral("desktop"), QStringLiteral("sh"),       QStringLiteral("bash"),
        QStringLiteral("zsh"),     QStringLiteral("csh"),      QStringLiteral("ksh"),
        QStringLiteral("fish"),    QStringLiteral("py"),       QStringLiteral("pyc"),
        QStringLiteral("pl"),      QStringLiteral("rb"),       QStringLiteral("php"),
        QStringLiteral("js"),      QStringLiteral("jar"),      QStringLiteral("run"),
        QStringLiteral("bin"),     QStringLiteral("appimage"), QStringLiteral("exe"),
        QStringLiteral("com"),     QStringLiteral("bat"),      QStringLiteral("cmd"),
        QStringLiteral("msi"),     QStringLiteral("ps1"),      QStringLiteral("vbs"),
        QStringLiteral("deb"),     QStringLiteral("rpm"),      QStringLiteral("flatpakref"),
        QStringLiteral("flatpak"), QStringLiteral("snap"),     QStringLiteral("command"),
        QStringLiteral("so"),      QStringLiteral("elf"),      QStringLiteral("out"),
        QStringLiteral("kdelnk"),  QStringLiteral("service"),  QStringLiteral("lnk"),
    };
    const QFileInfo info(path);
    // Lower case lets "SETUP.EXE" match the lower-case list.
    const QString name = info.fileName().toLower();
    for (const QString &suffix : suffixes) {
        // The dot is part of the match, so "crash" is not taken for a "sh" file, while
        // "report.pdf.sh" is caught by its real ending.
        if (name.endsWith(QLatin1Char('.') + suffix))
            return true;
    }
    // Folders normally carry the executable bit as well, as permission to enter them, so the bit
    // counts only for files.
    if (info.isExecutable() && info.isFile())
        return true;
    // What the file really holds, whatever its name says.
    static const QStringList launcherTypes{
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
    };
    // MatchContent leaves the name out of the decision: a shell script renamed to "notes.txt" is
    // still recognised by its "#!" line.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    for (const QString &launcher : launcherTypes) {
        // inherits() is true for the type itself and for its descendants, so a more specific type
        // derived from a listed one is caught too.
        if (type.inherits(launcher))
            return true;
    }
    return false;
}

} // namespace orvat
