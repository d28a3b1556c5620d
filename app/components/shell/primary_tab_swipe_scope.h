#pragma once

#include <QWidget>

namespace orvat {

class PrimaryTabSwipeController;

// Hands the shell's swipe controller down to the primary pages inside it.
class PrimaryTabSwipeScope : public QWidget
{
    Q_OBJECT
public:
    // The scope takes `child`; `controller` must outlive it.
    PrimaryTabSwipeScope(PrimaryTabSwipeController *controller, QWidget *child,
                         QWidget *parent = nullptr);

    PrimaryTabSwipeController *controller() const { return m_controller; }

    // The controller of the shell around `widget`, or null.
    static PrimaryTabSwipeController *maybeOf(const QWidget *widget);

private:
    PrimaryTabSwipeController *m_controller;
};

} // namespace orvat
