#pragma once

#include <QAbstractButton>

namespace orvat {

// "发布动态": the round brand button over the lists' bottom-right corner that
// opens the composer.
class DiscoverPublishButton : public QAbstractButton
{
public:
    static constexpr int side = 56;

    explicit DiscoverPublishButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_focusRing = false;
};

} // namespace orvat
