#pragma once

#include <QCryptographicHash>
#include <QString>

namespace orvat::standin {

// The id of a seeded message or file: the same for the same `scope` and
// place `n` on every start. The IM service keeps nothing across restarts; a
// restarted stand-in tells the demo's history again under the ids a client
// has cached, so its pages join the cached ones instead of repeating them.
inline QString seededId(const QString &scope, int n)
{
    const QByteArray text = scope.toUtf8() + '#' + QByteArray::number(n);
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(32));
}

} // namespace orvat::standin
