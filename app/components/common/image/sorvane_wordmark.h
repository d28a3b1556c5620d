#pragma once

#include "orvat_network_image.h"

namespace orvat {

// The "Sorvane" wordmark at `width`, as tall as its artwork needs
// (width × 28 / 123), spoken as "Sorvane".
class SorvaneWordmark : public OrvatNetworkImage
{
    Q_OBJECT
public:
    explicit SorvaneWordmark(int width, QWidget *parent = nullptr);
};

} // namespace orvat
