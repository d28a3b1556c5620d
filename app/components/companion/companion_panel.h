#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

class QVBoxLayout;

namespace orvat {

// The card every companion page stacks its sections in: white, rounded 16,
// a light outline, the children one under the other, left-aligned, with a
// small fixed gap between them (none before the first).
class CompanionPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int radius = 16;
    static constexpr int gap = 8;
    static constexpr QMargins defaultPadding{16, 16, 16, 16};

    // The panel takes the children.
    explicit CompanionPanel(const QList<QWidget *> &children = {},
                            const QMargins &padding = defaultPadding, QWidget *parent = nullptr);

    // Appends `child` under the others (the panel takes it).
    void addChild(QWidget *child);
    // Appends a child stretched to the panel's width.
    void addFullWidthChild(QWidget *child);
    QList<QWidget *> panelChildren() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// A panel of `children` in which texts and record rows take the panel's width
// (so texts wrap at its edge) and buttons keep theirs.
CompanionPanel *companionPanelOf(const QList<QWidget *> &children);

// A section of a detail page: `title` (none when empty) over `rows`, every
// row the panel's width.
CompanionPanel *companionSectionPanel(const QString &title, const QList<QWidget *> &rows);

} // namespace orvat
