#pragma once

#include <QColor>
#include <QString>

namespace orvat {

enum class OrvatToastType { Success, Error, Warning, Loading };

// The type a message reads as: error words win over success words (so
// "未成功" is an error), and anything else is a warning.
OrvatToastType inferOrvatToastType(const QString &message);

// The fill of the toast's status mark.
QColor orvatToastColor(OrvatToastType type);

} // namespace orvat
