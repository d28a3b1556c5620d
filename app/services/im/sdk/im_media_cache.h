#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The app's own folder for IM media under the user's cache directory, mode
// 0700, never the shared temporary directory: files and voice messages opened
// from chats, one folder per IM account under "im_media_v1", and pictures
// waiting for their send under "im_outgoing". A file only ever appears under
// its final name once complete (downloads land on a private temporary name
// first), so a file found there is whole; anything not a regular file or
// folder of ours is ignored, never followed and never removed.
//
// Copies share the accounts whose media this run kept, so the sign-out
// removes the media of whoever used it.
class ImMediaCache
{
public:
    // `base` empty: "<XDG cache dir>/sorvane".
    explicit ImMediaCache(QString base = {});

    // The account's folder, made (and re-checked) private; nothing when it
    // cannot be made or is not ours. The account is remembered.
    std::optional<QString> accountDirectory(const QString &account) const;
    // Where the account's folder is (or would be), without making it; nothing
    // when the user has no cache directory.
    std::optional<QString> accountFolder(const QString &account) const;
    // Remembers an account signed in to IM, so that media an earlier run
    // kept for it is removed too.
    void adoptAccount(const QString &account) const;
    // Where picked pictures wait for their send; made by whoever writes there.
    QString outgoingDirectory() const;

    // Removes the folders of every remembered account and the outgoing
    // folder, off the UI thread. Fails with MediaFileException when one of
    // them stays.
    QCoro::Task<> removeAccountMedia() const;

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

    // Makes `path` a private folder of ours (its parent made when missing);
    // false when it cannot be made, is a link or is someone else's.
    static bool makePrivateDirectory(const QString &path);
    // Removes a folder of ours with everything in it, following no link; a
    // link or someone else's folder at `path` is left alone. True when no
    // folder of ours is left there.
    static bool removePrivateDirectory(const QString &path);

private:
    struct State;
    std::shared_ptr<State> d;
};

// The app's IM media cache; tests give it a temporary base.
inline const Provider<ImMediaCache> imMediaCacheProvider([](Ref &) { return ImMediaCache(); });

} // namespace orvat
