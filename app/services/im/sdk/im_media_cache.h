#pragma once

#include <QString>
#include <optional>

namespace orvat {

// Where opened files and voice messages are kept: a directory of this
// account's own under the user's cache directory, mode 0700, never the shared
// temporary directory. A file only ever appears there under its final name
// once complete (downloads land on a private temporary name first), so a
// file found there is whole; anything not a regular file of ours is ignored.
class ImMediaCache
{
public:
    // `root` empty: "<XDG cache dir>/im_media_v1".
    explicit ImMediaCache(QString root = {});

    // The account's directory, made (and re-checked) private; nothing when it
    // cannot be made or is not ours.
    std::optional<QString> accountDirectory(const QString &account) const;

    // "im-file-" + id + "-" + name, each reduced to a safe base name.
    static QString fileName(const QString &messageId, const QString &fileName);

    // A regular file (not a link) owned by this user.
    static bool isOwnFile(const QString &path);

    // A new empty file next to `finalPath`, created exclusively with mode
    // 0600, for a download to write into; nothing when it cannot be made.
    static std::optional<QString> reserveTemporary(const QString &finalPath);
    // Moves a finished download over the final name (mode 0600).
    static bool commit(const QString &temporaryPath, const QString &finalPath);
    static void discard(const QString &path);

private:
    QString m_root;
};

} // namespace orvat
