#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QPushButton>

namespace orvat {

class ProviderContainer;

// "退出账号" during onboarding: asks first; the avatar draft stays on the
// device for the same account, the chosen interests are lost. While a
// sign-out runs it reads "退出中…" and is disabled.
class OnboardingLogoutButton : public QPushButton
{
    Q_OBJECT
public:
    explicit OnboardingLogoutButton(ProviderContainer &container, QWidget *parent = nullptr);

    void logout();

private:
    friend struct OnboardingLogoutFlow;

    void refresh();

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
};

} // namespace orvat
