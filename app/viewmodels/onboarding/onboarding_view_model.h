#pragma once

#include "app/models/mine/mine_profile.h"
#include "app/models/onboarding/onboarding_draft.h"
#include "framework/async/shared_task.h"
#include "framework/logging/logger.h"
#include "framework/state/provider.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class OVUserManager;

// Reads a packaged asset ("assets/..."); nothing when it is not there.
using BuiltinAvatarReader = std::function<std::optional<QByteArray>(const QString &assetPath)>;
std::optional<QByteArray> readBuiltinAvatarAsset(const QString &assetPath);
inline const Provider<BuiltinAvatarReader> builtinAvatarReaderProvider([](Ref &) {
    return BuiltinAvatarReader(readBuiltinAvatarAsset);
});

// Drives first-run onboarding of a new account: nickname, avatar and
// interests, kept as a draft (the avatar and nickname also on the device, per
// account, across restarts), sent in one request, after which the session
// moves on to the home page.
//
// Every failure reaches the calling page: OnboardingStateError with the text
// to show, ApiException from the service. Work started for another account or
// by an earlier instance fails its owner check ("登录账号已变化，请重新进入
// 完善资料页") instead of writing into the current draft.
class OnboardingViewModel : public Notifier<OnboardingDraft>
{
public:
    // Restores the stored draft, or the account's avatar at the service, or
    // picks a built-in avatar, and stores the draft. One run at a time.
    QCoro::Task<> initialize();
    // The nickname as typed; not stored until the next save.
    void updateProfile(const QString &nickname);
    // A picked image replaces the avatar and is uploaded.
    QCoro::Task<> uploadAvatar(QByteArray bytes, QString fileName, QString mimeType);
    // Uploads the draft's avatar unless it is uploaded already. One upload at a time.
    QCoro::Task<> ensureAvatarUploaded();
    // Adds or removes the interest; the page enforces no upper limit.
    void toggleInterest(const QString &id);
    // Stores the draft for its account.
    QCoro::Task<> saveDraft();
    // Sends everything and finishes onboarding; returns at once while one runs.
    QCoro::Task<> complete();

    bool isCompleting() const { return m_completing; }
    bool isUploading() const { return m_upload.isValid() && !m_upload.isDone(); }
    const std::optional<QString> &ownerUserId() const { return m_owner; }

    static QString accountChangedText();

protected:
    OnboardingDraft build() override;

private:
    // A completion the service accepted, so that a retry never sends it again.
    struct Accepted
    {
        QString owner;
        quint64 generation = 0;
        MineProfile profile;
    };

    void checkOwner(std::optional<quint64> generation = std::nullopt) const;
    std::optional<QString> currentUserId() const;
    std::shared_ptr<OVUserManager> users() const;
    void takeOwnership(const QString &userId);
    Logger logger() const;

    QCoro::Task<> runInitialize(quint64 generation);
    QCoro::Task<> uploadSelected(quint64 generation);
    QCoro::Task<> runComplete(quint64 generation);
    QCoro::Task<MineProfile> sendCompletion(quint64 generation, QString nickname);
    QCoro::Task<> finishCompletion(quint64 generation, MineProfile profile);

    quint64 m_generation = 0;
    bool m_disposed = false;
    std::optional<QString> m_owner;
    SharedTask<> m_initialization;
    SharedTask<> m_upload;
    bool m_completing = false;
    std::optional<Accepted> m_accepted;
};

// Lives while the onboarding pages watch it; the sign-out invalidates it.
inline const NotifierProvider<OnboardingViewModel> onboardingViewModelProvider(AutoDispose);

} // namespace orvat
