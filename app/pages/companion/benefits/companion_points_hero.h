#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace orvat {

// The points card: "可用积分" with the available points large in the accent
// green (made smaller until they fit), the frozen and debt lines when above 0,
// and "积分明细" when a details action is given. The numbers sit beside a
// drawn mark when the width allows (a breakpoint that grows with the text),
// else below it. Everything but the details button is painted; screen readers
// get the texts as the card's name and description.
class CompanionPointsHero : public QWidget
{
    Q_OBJECT
public:
    static constexpr int breakpoint = 260;

    CompanionPointsHero(qint64 available, qint64 frozen, qint64 debt,
                        std::function<void()> detailsAction = {}, QWidget *parent = nullptr);

    bool isStacked() const;
    // What the card shows, line by line: "可用积分", the number, then the
    // frozen and debt lines that apply.
    QStringList lines() const;
    // "积分明细", or null without a details action.
    QPushButton *detailsButton() const { return m_details; }
    // The pixel size the number is drawn at for the current width.
    int numberPixelSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Geometry;
    Geometry geometryFor(int width) const;
    void placeDetails();

    qint64 m_available;
    qint64 m_frozen;
    qint64 m_debt;
    QPushButton *m_details = nullptr;
};

} // namespace orvat
