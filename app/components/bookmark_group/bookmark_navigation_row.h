#pragma once

#include <QAbstractButton>

namespace orvat {

// A tappable row of the bookmark pages: a title, a grey subtitle under it and
// a chevron. Screen readers hear the title as its name and the subtitle as
// its description.
class BookmarkNavigationRow : public QAbstractButton
{
    Q_OBJECT
public:
    BookmarkNavigationRow(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString subtitle() const { return m_subtitle; }
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_subtitle;
};

} // namespace orvat
