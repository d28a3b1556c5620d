#pragma once

#include <QWidget>

namespace orvat {

// Where the user is in onboarding: two bars, 36 by 4 with corners of 2, 4
// apart ("onboarding-progress-step-1" and "-2"); a bar up to the current step
// is green, the others grey.
class OnboardingProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingProgressBar(int step, QWidget *parent = nullptr);

    int step() const { return m_step; }
    QWidget *bar(int step) const;

private:
    int m_step;
};

} // namespace orvat
