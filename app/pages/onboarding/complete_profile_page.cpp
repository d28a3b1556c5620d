/*
 * Builds the profile step from a shared frame and runs its three asynchronous jobs: restoring the
 * draft, uploading an avatar and moving on to the interests. The page's slots check their
 * conditions and set the busy flag, then spawn a coroutine in CompleteProfileFlows, which reports
 * failures by toast and clears the flag at its end. The avatar follows the watched draft through
 * refresh, while the nickname field is filled once by restore and read back in next. A coroutine
 * can outlive the page, so it holds a QPointer and tests it after an await before touching
 * widgets.
 */
#include "complete_profile_page.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/onboarding/nickname_field.h"
#include "app/components/onboarding/onboarding_avatar_picker.h"
#include "app/components/onboarding/onboarding_logout_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/auth/auth_page_support.h"
#include "app/services/media/image_picker.h"
#include "app/viewmodels/onboarding/onboarding_view_model.h"
#include "framework/async/spawn.h"
#include "onboarding_page_frame.h"
#include "onboarding_primary_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.onboarding");

} // namespace

// The steps that await; each holds the page weakly and checks it after
// every await.
struct CompleteProfileFlows
{
    // Dereferences the page without a check, so callers must know it is alive at that moment.
    static OnboardingViewModel &viewModel(const QPointer<CompleteProfilePage> &page)
    {
        return page->m_container->read(onboardingViewModelProvider.notifier());
    }

    static QCoro::Task<> restore(QPointer<CompleteProfilePage> page)
    {
        // A QCoro task runs at once up to its first suspension, so the page is still alive here.
        page->setBusy(true);
        std::exception_ptr failure;
        try {
            co_await viewModel(page).initialize();
        } catch (...) {
            // Kept rather than handled on the spot, so that the page check below comes before
            // anything uses the page.
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (failure) {
            AuthPage::logFailure(page->m_container->read(loggerProvider),
                                 QStringLiteral("onboarding_restore"), failure);
            page->showToast(QStringLiteral("头像草稿读取失败，请重试"));
        } else {
            // A draft without a nickname gives an empty field; after a failure the field is left
            // alone.
            page->m_nickname->setText(viewModel(page).state().nickname.value_or(QString()));
        }
        page->setBusy(false);
    }

    static QCoro::Task<> pickAvatar(QPointer<CompleteProfilePage> page)
    {
        const auto picker = page->m_container->read(imagePickerProvider);
        std::exception_ptr failure;
        try {
            ImagePickRequest request;
            const std::optional<PickedImage> picked = co_await picker->pickImage(request);
            // Without a picked image there is nothing to upload, and the page may have gone while
            // the picker was open.
            if (picked && page)
                co_await viewModel(page).uploadAvatar(picked->bytes, picked->name,
                                                      picked->mimeType);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (failure) {
            // An API failure is only shown to the user; anything else is unexpected and is logged
            // as well.
            if (!AuthPage::isApiException(failure))
                AuthPage::logFailure(page->m_container->read(loggerProvider),
                                     QStringLiteral("onboarding_pick_avatar"), failure);
            page->showToast(
                AuthPage::failureMessage(failure, QStringLiteral("头像上传失败，请重试")));
        }
        // Also reached when no image was picked; otherwise the flag set by pickAvatar() would
        // block the page for good.
        page->setBusy(false);
    }

    static QCoro::Task<> next(QPointer<CompleteProfilePage> page, QString nickname)
    {
        std::exception_ptr failure;
        bool moveOn = false;
        try {
            // Awaited again so that the nickname is not written before initialize has completed;
            // if it throws, the page stays on this step.
            co_await viewModel(page).initialize();
            if (page) {
                // Handed over before the avatar is awaited, so a failed upload does not keep the
                // nickname from the view model.
                viewModel(page).updateProfile(nickname);
                co_await viewModel(page).ensureAvatarUploaded();
                moveOn = bool(page);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (failure) {
            if (!AuthPage::isApiException(failure))
                AuthPage::logFailure(page->m_container->read(loggerProvider),
                                     QStringLiteral("onboarding_next"), failure);
            page->showToast(
                AuthPage::failureMessage(failure, QStringLiteral("头像上传或保存失败，请重试")));
        } else if (moveOn) {
            AuthPage::open(page, AppRoutes::onboardingInterests);
        }
        // Runs after a successful move too, so the page is usable again when the user comes back
        // to it.
        page->setBusy(false);
    }
};

// The watcher's callback is refresh(), which uses m_avatar, so updateNow() may only run once the
// widgets exist.
CompleteProfilePage::CompleteProfilePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_watcher(this, [this] { refresh(); })
{
    setObjectName(QStringLiteral("complete_profile_page"));
    m_watcher.useContainer(container);

    m_frame = new OnboardingPageFrame(container, 1, QStringLiteral("完善资料"),
                                      QStringLiteral("让大家更好地认识你"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_avatar = new OnboardingAvatarPicker;
    connect(m_avatar, &OnboardingAvatarPicker::pickRequested, this,
            &CompleteProfilePage::pickAvatar);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addSpacing(32);

    auto *nicknameLabel = new OrvatLabel(QStringLiteral("你的昵称"));
    nicknameLabel->setFont(orvatFont(15, 600));
    QPalette palette = nicknameLabel->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::text);
    nicknameLabel->setPalette(palette);
    column->addWidget(nicknameLabel);
    column->addSpacing(10);
    m_nickname = new NicknameField;
    nicknameLabel->setBuddy(m_nickname->editor());
    connect(m_nickname, &NicknameField::submitted, this, &CompleteProfilePage::next);
    column->addWidget(m_nickname);
    column->addStretch(1);
    // The frame appends to its column, so the body has to be set before the bottom button.
    m_frame->setBody(body);

    m_next = makeOnboardingPrimaryButton(QStringLiteral("下一步"));
    m_next->setObjectName(QStringLiteral("complete-profile-next"));
    connect(m_next, &QPushButton::clicked, this, &CompleteProfilePage::next);
    m_frame->setBottom(m_next);

    // Gives avatar, nickname, next, sign-out, although the frame creates the sign-out button
    // first. Qt needs both widgets of a pair in the same window, which holds once setBody and
    // setBottom have placed them.
    QWidget::setTabOrder(m_avatar->button(), m_nickname->editor());
    QWidget::setTabOrder(m_nickname->editor(), m_next);
    QWidget::setTabOrder(m_next, m_frame->logoutButton());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    m_watcher.updateNow();
    // After the first frame, while the page is still there.
    QTimer::singleShot(0, this, &CompleteProfilePage::restore);
}

CompleteProfilePage::~CompleteProfilePage() = default;

void CompleteProfilePage::refresh()
{
    // Watching, unlike reading, makes a later change of the draft call refresh() again. The
    // nickname is left out on purpose here, as setting it on each change would overwrite what is
    // being typed.
    const OnboardingDraft &draft = m_watcher.watch(onboardingViewModelProvider);
    m_avatar->setAvatar(draft.avatarBytes.value_or(QByteArray()),
                        draft.avatarUrl.value_or(QString()));
}

void CompleteProfilePage::restore()
{
    spawn(CompleteProfileFlows::restore(this), kTag);
}

void CompleteProfilePage::pickAvatar()
{
    if (m_busy)
        return;
    // Set before the spawn, so a second request that arrives during the first await is turned away
    // above.
    setBusy(true);
    spawn(CompleteProfileFlows::pickAvatar(this), kTag);
}

void CompleteProfilePage::next()
{
    // Needed besides the disabled button, because the nickname field's submitted signal leads here
    // as well.
    if (m_busy)
        return;
    // "  sky " is kept as "sky"; a name of spaces only becomes empty and is refused.
    const QString nickname = m_nickname->text().trimmed();
    if (nickname.isEmpty()) {
        showToast(QStringLiteral("请输入昵称"));
        return;
    }
    setBusy(true);
    spawn(CompleteProfileFlows::next(this, nickname), kTag);
}

// Keeps the flag and both controls in step; change m_busy only through here.
void CompleteProfilePage::setBusy(bool busy)
{
    m_busy = busy;
    m_avatar->setBusy(busy);
    m_next->setEnabled(!busy);
}

void CompleteProfilePage::showToast(const QString &text)
{
    OrvatToast::show(this, text);
}

} // namespace orvat
