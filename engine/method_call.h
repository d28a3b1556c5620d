#pragma once

#include <QString>
#include <QVariant>

namespace orvat {

// One call on a method channel: a method name and its arguments. Values are the
// plain Qt types (QString, qint64, double, bool, QByteArray, QVariantList, QVariantMap).
struct MethodCall
{
    QString method;
    QVariant arguments;
};

} // namespace orvat
