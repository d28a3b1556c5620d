#pragma once

#include "orvat_network_image.h"

namespace orvat {

// The square app logo, 80 by 80, spoken as "Sorvane".
class SorvaneLogo : public OrvatNetworkImage
{
    Q_OBJECT
public:
    explicit SorvaneLogo(QWidget *parent = nullptr);
};

} // namespace orvat
