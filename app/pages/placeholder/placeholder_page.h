#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace orvat {

// The plain page a route shows until the page of its feature exists: the
// page's title, a back button when it was opened from another page, and
// optional rows that open other locations.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    enum class Kind {
        Pushed, // opened from another page: an app bar with a back button
        Root,   // a first page (a main tab, sign-in): no way back
    };

    struct Link
    {
        QString label;
        QString location;
    };

    explicit PlaceholderPage(const QString &title, Kind kind = Kind::Pushed, QList<Link> links = {},
                             QWidget *parent = nullptr);

    QString title() const { return m_title; }

private:
    void goBack();
    void open(const QString &location);

    QString m_title;
};

} // namespace orvat
