#pragma once

#include "app/components/common/text/orvat_label.h"

#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace orvat {
class OrvatPullRefreshArea;
class ProviderContainer;
} // namespace orvat

namespace orvat {

// The small widgets the bookmark pages share.
namespace bookmarkpage {

OrvatLabel *label(const QString &key, QWidget *parent, int size = 14, int weight = 400,
                  bool secondary = false);
// `variant`: "filled", "outlined" or "text", as the theme styles them.
QPushButton *button(const QString &text, const QString &key, const char *variant, QWidget *parent);
QProgressBar *thinProgress(const QString &key, QWidget *parent);

// Lays `page` out as the overview and the management page are: `appBar` over
// `body` in a vertical pull-to-refresh area (named `scrollKey` when given),
// under the keyboard back (Esc, Alt+Left and the mouse's back button run
// `leave`; the window coming back runs `reload`). A full pull and F5 run
// `reload`; the pull's mark spins until the page says the reload is over
// (setRefreshing(false) on the area this returns).
OrvatPullRefreshArea *frame(QWidget *page, ProviderContainer &container, QWidget *appBar,
                            QWidget *body, std::function<void()> leave,
                            std::function<void()> reload, const QString &scrollKey = {});

} // namespace bookmarkpage
} // namespace orvat
