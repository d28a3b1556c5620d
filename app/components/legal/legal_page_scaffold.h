#pragma once

#include <QWidget>

class QVBoxLayout;

namespace orvat {

class OrvatSecondaryAppBar;

// The frame of the legal pages: the page background, a secondary app bar with
// the title and a back button labelled "返回", and the body below it. Back
// closes the page's route (see pushPageOver); a page shown otherwise may
// listen to backRequested itself.
class LegalPageScaffold : public QWidget
{
    Q_OBJECT
public:
    explicit LegalPageScaffold(const QString &title, QWidget *parent = nullptr);

    // Replaces the body (the scaffold takes it).
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // Adds a widget under the body, such as a bottom card.
    void addFooter(QWidget *footer);
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }

signals:
    void backRequested();

private:
    OrvatSecondaryAppBar *m_appBar;
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
};

} // namespace orvat
