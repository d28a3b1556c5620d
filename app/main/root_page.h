#pragma once

#include <QWidget>

namespace orvat {

// The module's first page until the start-up sequence takes over; dialogs
// and toasts show on its overlay layer.
class RootPage : public QWidget
{
    Q_OBJECT
public:
    explicit RootPage(QWidget *parent = nullptr);
};

} // namespace orvat
