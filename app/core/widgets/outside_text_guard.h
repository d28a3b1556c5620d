#pragma once

#include <QObject>

namespace orvat {

// The app-wide half of "text from outside is plain text", for the one place
// Qt decides on its own whether a text is markup: a tooltip that looks like
// markup is shown as rich text (and "<img src=\"/dev/zero\">" in a nickname
// would be read from the disk). The guard shows every tooltip, a widget's or
// a list row's Qt::ToolTipRole, escaped, as the plain text it holds;
// toolTip() itself stays as set, for assistive technology. Labels are plain
// by themselves (OrvatLabel). The theme installs one guard for the
// application's life; a test makes its own, removed with it.
class OutsideTextGuard : public QObject
{
    Q_OBJECT
public:
    explicit OutsideTextGuard(QObject *parent = nullptr);
    ~OutsideTextGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvat
