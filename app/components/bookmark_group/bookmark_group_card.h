#pragma once

#include <QWidget>

namespace orvat {

// The card every group row of the bookmark pages sits in: full width, rounded
// corners, a thin border and padding; `selected` fills it with the highlight.
class BookmarkGroupCard : public QWidget
{
    Q_OBJECT
public:
    explicit BookmarkGroupCard(QWidget *child, bool selected = false, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    bool m_selected;
};

} // namespace orvat
