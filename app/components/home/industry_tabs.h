#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <memory>

class QScrollArea;

namespace orvat {

class Clock;
class IndustryChip;
class StableTabLabel;

// The category chips of the home page in one sideways-scrolling row. Each
// label keeps its size whether selected or not. Tapping a chip reports its
// index, also the selected one's, and then brings the selected chip into
// view (the first to the start, others centred), as a new selection does.
class IndustryTabs : public QWidget
{
    Q_OBJECT
public:
    static constexpr int chipGap = 8;

    explicit IndustryTabs(QWidget *parent = nullptr);
    ~IndustryTabs() override;

    void setClock(std::shared_ptr<Clock> clock);
    void setLabels(QStringList labels, int selectedIndex);
    QStringList labels() const { return m_labels; }
    int selectedIndex() const { return m_selected; }

    int chipCount() const;
    IndustryChip *chip(int index) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // Where the row scrolls to bring the selected chip into view.
    int revealOffset() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selected(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Private;

    Clock &clock();
    void rebuildChips();
    void refreshChips();
    void select(int index);
    void revealSoon();
    void reveal();
    void revealFrame();

    QStringList m_labels;
    int m_selected = 0;
    QScrollArea *m_scroll;
    std::unique_ptr<Private> d;
};

// One choice chip: a stadium with its label, filled when selected.
class IndustryChip : public QAbstractButton
{
    Q_OBJECT
public:
    IndustryChip(const QString &label, QWidget *parent = nullptr);

    void setSelectedLook(bool selected);
    bool selectedLook() const { return m_selected; }
    void setTextScale(double textScale);
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Selection belongs to the owner: a click never ticks or unticks a chip.
    void nextCheckState() override {}

private:
    StableTabLabel *m_label;
    bool m_selected = false;
    bool m_focusRing = false;
    double m_textScale = 1.0;
};

} // namespace orvat
