#pragma once

#include "app/models/interests/interest_category.h"
#include "framework/widgets/provider_watcher.h"

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace orvat {

class InterestChip;
class OnboardingPageFrame;
class ProviderContainer;

// Onboarding step 2: the interests, from the shared catalogue, and the
// completion. Any number may be chosen; at least three complete. It never
// navigates after completion: the session moves on and the router leaves
// onboarding.
class SelectInterestsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SelectInterestsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SelectInterestsPage() override;

    void complete();
    void goBack();

    bool isSubmitting() const { return m_submitting; }
    OnboardingPageFrame *frame() const { return m_frame; }
    QAbstractButton *backButton() const { return m_back; }
    QPushButton *completeButton() const { return m_complete; }
    QPushButton *retryButton() const { return m_retry; }
    // The tag of an interest, or null.
    InterestChip *chip(const QString &interestId) const { return m_chips.value(interestId); }

private:
    friend struct SelectInterestsFlows;

    void refresh();
    void showCatalogue(const QList<InterestCategory> &categories);
    void refreshBottom(int chosen, bool canComplete);
    void setSubmitting(bool submitting);

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
    OnboardingPageFrame *m_frame;
    QAbstractButton *m_back;
    QStackedWidget *m_states;
    QWidget *m_loading;
    QPushButton *m_retry;
    QScrollArea *m_scroll;
    QPushButton *m_complete;
    QList<InterestCategory> m_shown;
    bool m_hasCatalogue = false;
    QHash<QString, InterestChip *> m_chips;
    bool m_submitting = false;
};

} // namespace orvat
