/*
 * Configures the network image base for the packaged wordmark.
 */
#include "sorvane_wordmark.h"

#include <cmath>

namespace orvat {

SorvaneWordmark::SorvaneWordmark(int width, QWidget *parent)
    : OrvatNetworkImage(QStringLiteral("assets/images/brand/sorvane_wordmark.png"), parent)
{
    setFit(ImageFit::Contain);
    // Rounds to whole pixels: width 200 gives 45.5, so 46.
    setDisplaySize(QSize(width, int(std::lround(width * 28.0 / 123.0))));
    setAccessibleName(QStringLiteral("Sorvane"));
}

} // namespace orvat
