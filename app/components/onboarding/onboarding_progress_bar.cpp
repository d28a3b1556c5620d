/*
 * Shows the current onboarding step as a row of two small painted bars. The constructor settles
 * which bars are reached and nothing changes that later, so another step takes a new widget.
 */
#include "onboarding_progress_bar.h"

#include "app/constants/orvat_colors.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvat {

namespace {

class StepBar : public QWidget
{
public:
    StepBar(int number, bool reached, QWidget *parent)
        : QWidget(parent)
        , m_reached(reached)
    {
        setObjectName(QStringLiteral("onboarding-progress-step-%1").arg(number));
        setFixedSize(36, 4);
    }

    bool reached() const { return m_reached; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_reached ? OrvatColors::brand : OrvatColors::outline);
        // A radius of 2 is half the height of 4, so the ends are half circles.
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    bool m_reached;
};

} // namespace

OnboardingProgressBar::OnboardingProgressBar(int step, QWidget *parent)
    : QWidget(parent)
    , m_step(step)
{
    setObjectName(QStringLiteral("onboarding-progress"));
    setAccessibleName(QStringLiteral("第 %1 步，共 2 步").arg(step));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int number = 1; number <= 2; ++number)
        row->addWidget(new StepBar(number, number <= step, this));
    // 36 + 4 + 36 = 76: two bars and the gap.
    setFixedSize(76, 4);
}

QWidget *OnboardingProgressBar::bar(int step) const
{
    // Looks the bar up by the object name StepBar gave itself; null for a step other than 1 or 2.
    return findChild<QWidget *>(QStringLiteral("onboarding-progress-step-%1").arg(step));
}

} // namespace orvat
