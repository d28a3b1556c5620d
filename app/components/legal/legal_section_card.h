#pragma once

#include <QWidget>

class QVBoxLayout;

namespace orvat {

// A white card with rounded corners (radius 12) holding rows one under the
// other, with a divider between any two of them.
class LegalSectionCard : public QWidget
{
    Q_OBJECT
public:
    explicit LegalSectionCard(QWidget *parent = nullptr);

    // Appends `row` (the card takes it), after a divider unless it is the first.
    void addRow(QWidget *row);
    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    int m_rows = 0;
};

} // namespace orvat
