/*
 * Encodes text with libqrencode into a square bit grid and paints that grid as a small image
 * scaled up. Each failure to encode gives an empty matrix, which the painting function skips, so
 * callers need no error path.
 */
#include "qr_module_matrix.h"

#include <QImage>
#include <QPainter>
#include <qrencode.h>

namespace orvat {

QrModuleMatrix QrModuleMatrix::encode(const QString &text)
{
    QrModuleMatrix matrix;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return matrix;
    // Version 0 lets the library pick the smallest version that fits, and the final 1 keeps upper
    // and lower case distinct.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return matrix;
    matrix.width = code->width;
    matrix.dark.resize(code->width * code->width);
    // Only bit 0 of a module's byte says dark; the other bits carry libqrencode's own bookkeeping.
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.dark.setBit(i, code->data[i] & 1);
    QRcode_free(code);
    return matrix;
}

void paintQrModules(QPainter &painter, const QRectF &area, const QrModuleMatrix &matrix,
                    int quietModules)
{
    if (matrix.isEmpty() || area.isEmpty())
        return;
    // One pixel per module, drawn without smoothing: the edges stay sharp at
    // any scale and neighbouring modules leave no seam.
    QImage modules(matrix.width, matrix.width, QImage::Format_Grayscale8);
    modules.fill(Qt::white);
    for (int y = 0; y < matrix.width; ++y) {
        // QImage pads its rows to four bytes, so each row needs its own scanLine pointer.
        uchar *row = modules.scanLine(y);
        for (int x = 0; x < matrix.width; ++x) {
            if (matrix.isDark(x, y))
                row[x] = 0;
        }
    }
    const qreal side = std::min(area.width(), area.height());
    // With side 66, 29 modules and 2 quiet modules, a module is 66 / 33 = 2 and the code 58 wide,
    // leaving 4 on each side.
    const qreal module = side / (matrix.width + 2 * quietModules);
    const qreal codeSide = module * matrix.width;
    const QRectF target(area.center().x() - codeSide / 2, area.center().y() - codeSide / 2,
                        codeSide, codeSide);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, modules);
    painter.restore();
}

} // namespace orvat
