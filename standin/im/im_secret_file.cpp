/*
 * Loads the signing key from the data directory, or writes a new random one when the file is
 * absent, unreadable or of the wrong length, or when a reset is asked for.
 */
#include "im_secret_file.h"

#include "framework/crypto/secure_random.h"
#include "world/database.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace orvat::standin {

namespace {
constexpr qsizetype kSecretBytes = 32;
}

QByteArray loadOrCreateImUserSigSecret(const QString &dataDir, bool reset)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("im_usersig.key"));
    if (!reset) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Asking for one byte more than the key reveals a file that is too long: 33 bytes read
            // means it is not a key.
            const QByteArray secret = file.read(kSecretBytes + 1);
            if (secret.size() == kSecretBytes)
                return secret;
        }
    }
    const QByteArray secret = SecureRandom::bytes(kSecretBytes);
    // QSaveFile replaces the old key only on commit, so a failed write leaves it intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw StoreError("cannot write the IM signing key");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(secret) != secret.size() || !file.commit())
        throw StoreError("cannot write the IM signing key");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return secret;
}

} // namespace orvat::standin
