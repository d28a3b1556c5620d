#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

#include <QList>
#include <QWidget>

namespace orvat {

// One choice of the filter page's grids (a category chip or a follower
// preset): at least 44 high, 12-pixel corners, the label centred. The owner
// decides what a click selects and calls setSelected; selected, it is
// outlined and lettered in brand green, and a filled one is also tinted.
class FilterOptionButton : public FocusRingButton
{
    Q_OBJECT
public:
    enum class Look { outlined, filled };

    FilterOptionButton(const QString &label, Look look, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void changeEvent(QEvent *event) override;

private:
    Look m_look;
};

// Lays out options in 1 to 4 equal columns, as many as the widest label
// allows at the widget's text scale, with 8 pixels between cells and rows.
class FilterOptionGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 8;

    explicit FilterOptionGrid(QWidget *parent = nullptr);

    // Replaces the options (the grid takes them).
    void setOptions(const QList<FilterOptionButton *> &options);
    const QList<FilterOptionButton *> &options() const { return m_options; }

    // The narrowest a cell may be: 72, or the widest label (13 px, weight
    // 500, at `textScale`) plus 16 when that is wider.
    static qreal minimumCellWidth(const QStringList &labels, qreal textScale);
    // How many columns fit in `width`: (width + 8) / (cell + 8), within 1..4.
    static int columnsFor(qreal width, qreal minimumCellWidth);
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int columnsAt(int width) const;
    int rowHeight() const;
    void place();

    QList<FilterOptionButton *> m_options;
};

} // namespace orvat
