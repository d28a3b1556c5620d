#pragma once

#include "framework/json/json.h"

#include <QByteArray>
#include <QString>

namespace orvat {

// The canonical text of a JSON value: compact, with the keys of every object
// sorted by UTF-16 code units at every depth; arrays keep their order. Two
// values with the same members give the same text whatever their key order.
QByteArray canonicalJsonText(const OrderedJson &value);

// Lower-case hexadecimal SHA-256 of the canonical text.
QString canonicalJsonDigest(const OrderedJson &value);

} // namespace orvat
