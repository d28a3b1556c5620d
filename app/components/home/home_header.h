#pragma once

#include <QWidget>

namespace orvat {

class OrvatIconButton;

// The row pinned above the home page: the brand title, and the search button
// ("搜索") at the right edge.
class HomeHeader : public QWidget
{
    Q_OBJECT
public:
    explicit HomeHeader(QWidget *parent = nullptr);

    OrvatIconButton *searchButton() const { return m_search; }
    QString title() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void searchRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect titleRect() const;

    OrvatIconButton *m_search;
};

} // namespace orvat
