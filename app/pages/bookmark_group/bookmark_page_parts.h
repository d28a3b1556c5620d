#pragma once

#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace orvat {
class ProviderContainer;
}

namespace orvat {

// The small widgets the bookmark pages share.
namespace bookmarkpage {

QLabel *label(const QString &key, QWidget *parent, int size = 14, int weight = 400,
              bool secondary = false);
// `variant`: "filled", "outlined" or "text", as the theme styles them.
QPushButton *button(const QString &text, const QString &key, const char *variant, QWidget *parent);
QProgressBar *thinProgress(const QString &key, QWidget *parent);
// A rounded card on the page's background, for notices and errors.
QWidget *noticeCard(const QString &key, QWidget *parent);

// Lays `page` out as the overview and the management page are: `appBar` over
// `body` in a vertical scroll area (named `scrollKey` when given), under the
// keyboard back (Esc, Alt+Left and the mouse's back button run `leave`; the
// window coming back runs `reload`) and F5 reloading too.
void frame(QWidget *page, ProviderContainer &container, QWidget *appBar, QWidget *body,
           std::function<void()> leave, std::function<void()> reload,
           const QString &scrollKey = {});

} // namespace bookmarkpage
} // namespace orvat
