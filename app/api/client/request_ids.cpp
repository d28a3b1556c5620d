#include "request_ids.h"

#include <QCryptographicHash>
#include <QUuid>

namespace orvat {

QString RequestIds::next()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString RequestIds::stable(const QString &seed)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace orvat
