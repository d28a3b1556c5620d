#pragma once

#include <QWidget>

namespace orvat {

class ProviderContainer;

// "/treasure-creators": the creator of the week and a grid of new creators
// ("寻找宝藏"), each with its follow button.
class TreasureCreatorsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TreasureCreatorsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~TreasureCreatorsPage() override;

    // The grid's columns for a width and a text scale: 1 below 360 px or above
    // 1.3 times the body text, else 2.
    static int gridColumns(int width, double textScale);
    // A count on a tile: the decimal number below 10000, else tens of
    // thousands with one decimal unless whole, then "w" (12345 reads 1.2w).
    static QString compactCount(qint64 count);
    // The weekly star card's height at a text scale: 215 at 1, 96 more per
    // step, clamped to scales 1..3.
    static int weeklyStarHeight(double textScale);

private:
    struct Private;
    Private *d;
};

} // namespace orvat
