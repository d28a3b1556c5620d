#pragma once

#include <QStringList>
#include <QWidget>

namespace orvat {

// Numbered circles joined by lines, each label under its circle. Steps before
// the current one show a check mark, the current and later ones their number;
// everything up to the current step is in the accent colour, the rest grey.
// A current step of -1 leaves every step grey.
class CompanionStepStrip : public QWidget
{
    Q_OBJECT
public:
    CompanionStepStrip(const QStringList &steps, int current, QWidget *parent = nullptr);

    QStringList steps() const { return m_steps; }
    int current() const { return m_current; }
    void setCurrent(int current);

    // What assistive technology reads: each step with its state.
    QString describe() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_steps;
    int m_current;
};

} // namespace orvat
