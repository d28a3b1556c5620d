#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QWidget>

class QPushButton;

namespace orvat {

class NicknameField;
class OnboardingAvatarPicker;
class OnboardingPageFrame;
class ProviderContainer;

// Onboarding step 1: the avatar and the nickname. It restores the draft once
// shown, uploads a picked image at once, and moves on to the interests once
// the avatar is uploaded and the nickname kept. Every failure is a toast; the
// fields keep what the user typed.
class CompleteProfilePage : public QWidget
{
    Q_OBJECT
public:
    explicit CompleteProfilePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~CompleteProfilePage() override;

    void pickAvatar();
    void next();

    bool isBusy() const { return m_busy; }
    OnboardingPageFrame *frame() const { return m_frame; }
    OnboardingAvatarPicker *avatarPicker() const { return m_avatar; }
    NicknameField *nicknameField() const { return m_nickname; }
    QPushButton *nextButton() const { return m_next; }

private:
    friend struct CompleteProfileFlows;

    void restore();
    void refresh();
    void setBusy(bool busy);
    void showToast(const QString &text);

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
    OnboardingPageFrame *m_frame;
    OnboardingAvatarPicker *m_avatar;
    NicknameField *m_nickname;
    QPushButton *m_next;
    bool m_busy = false;
};

} // namespace orvat
