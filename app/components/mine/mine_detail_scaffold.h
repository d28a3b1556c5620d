#pragma once

#include <QMargins>
#include <QWidget>

namespace orvat {

class OrvatSecondaryAppBar;

// The frame of a settings detail page: the page background, the white app
// bar with `title` in bold and a back button, `body` filling the rest and,
// when given, `bottom` inside `bottomPadding` as the page's bottom bar. Back
// (the button) closes the page the scaffold is in: the page route over the
// window that holds it, else the top page of its router.
class MineDetailScaffold : public QWidget
{
    Q_OBJECT
public:
    // The scaffold takes `body` and `bottom`.
    MineDetailScaffold(const QString &title, QWidget *body, QWidget *bottom = nullptr,
                       const QMargins &bottomPadding = {}, QWidget *parent = nullptr);

    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QWidget *body() const { return m_body; }
    QWidget *bottom() const { return m_bottom; }

    // What back does, also for callers other than the back button.
    void closePage();

signals:
    // Before the page closes on back.
    void backRequested();

private:
    OrvatSecondaryAppBar *m_appBar;
    QWidget *m_body;
    QWidget *m_bottom;
};

} // namespace orvat
