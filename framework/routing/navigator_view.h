#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace orvat {

class NavigatorStack;

// Shows a navigator's pages stacked: only the top one is visible, covered
// pages stay alive with their state. The router deletes the pages it removes.
class NavigatorView : public QWidget
{
    Q_OBJECT
public:
    explicit NavigatorView(NavigatorStack *navigator, QWidget *parent = nullptr);

    NavigatorStack *navigator() const;

private:
    void sync();

    QPointer<NavigatorStack> m_navigator;
    QStackedLayout *m_layout;
};

} // namespace orvat
