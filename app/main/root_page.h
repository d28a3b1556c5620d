#pragma once

#include <QWidget>

namespace orvat {

// The module's first page until the start-up sequence takes over.
class RootPage : public QWidget
{
    Q_OBJECT
public:
    explicit RootPage(QWidget *parent = nullptr);
};

} // namespace orvat
