#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// A grey stand-in for a ranking card while the first page loads: 90 high
// with 11 below.
class HallRankingSkeleton : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardHeight = 90;
    static constexpr int marginBelow = 11;

    explicit HallRankingSkeleton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Five skeleton cards in a column, inset as the skeleton list is.
class HallSkeletonColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int count = 5;

    explicit HallSkeletonColumn(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

// The first load failed: a mark, "名人堂暂时没有加载出来" and "再试一次".
class HallInitialError : public QWidget
{
    Q_OBJECT
public:
    explicit HallInitialError(QWidget *parent = nullptr);

    QPushButton *retryButton() const { return m_retry; }
    QSize sizeHint() const override;

signals:
    void retry();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect markRect() const;
    int contentHeight() const;

    QLabel *m_text;
    QPushButton *m_retry;
};

// A text centred in the free space ("暂无符合条件的创作者"), or the list's
// notice above the cards (size 12, padded 16 at the sides and 8 on top).
class HallCentredText : public QWidget
{
    Q_OBJECT
public:
    enum class Look { empty, notice };

    explicit HallCentredText(Look look, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Look m_look;
    QLabel *m_label;
};

} // namespace orvat
