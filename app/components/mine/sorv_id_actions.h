#pragma once

#include <QString>

class QWidget;

namespace orvat {

// Puts the Sorv number on the clipboard and says "Sorv_ID 已复制" while
// `context` is shown; an empty number does nothing.
void copySorvId(QWidget *context, const QString &sorvId);

// Whether the personal QR code can be made for `sorvId`: only a number the
// payload accepts. A legacy or malformed number from the service gets no QR
// button rather than a dialog that cannot be built.
bool sorvQrAvailable(const QString &sorvId);

} // namespace orvat
