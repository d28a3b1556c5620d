/*
 * Configures the network image base for the packaged logo at a fixed square size.
 */
#include "sorvane_logo.h"

namespace orvat {

SorvaneLogo::SorvaneLogo(QWidget *parent)
    : OrvatNetworkImage(QStringLiteral("assets/images/brand/sorvane_logo.png"), parent)
{
    setFit(ImageFit::Cover);
    setDisplaySize(QSize(80, 80));
    setAccessibleName(QStringLiteral("Sorvane"));
}

} // namespace orvat
