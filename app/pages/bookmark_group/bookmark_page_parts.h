#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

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

} // namespace bookmarkpage
} // namespace orvat
