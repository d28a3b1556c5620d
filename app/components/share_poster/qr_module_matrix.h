#pragma once

#include <QBitArray>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvat {

// The dark and light modules of one QR code, row by row.
struct QrModuleMatrix
{
    int width = 0;
    QBitArray dark; // width * width, row-major

    bool isEmpty() const { return width <= 0; }
    bool isDark(int x, int y) const { return dark.testBit(y * width + x); }

    // `text` as UTF-8 bytes at error correction M; empty when the text is
    // empty or too long for any QR version.
    static QrModuleMatrix encode(const QString &text);
};

// Paints the dark modules in black, square and centred in `area`, with
// `quietModules` of the background left round the code. Nothing when empty.
void paintQrModules(QPainter &painter, const QRectF &area, const QrModuleMatrix &matrix,
                    int quietModules);

} // namespace orvat
