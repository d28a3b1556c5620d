/*
 * Runs the page on which a user reports something: it gathers a reason, a note and evidence
 * images, then uploads the images and sends the report. ReportForm shows the state and emits the
 * user's actions, while the page owns that state and pushes it back through updateForm. Guarded
 * slots set m_picking or m_submitting and then spawn the matching coroutine in ReportTargetFlows,
 * which clears the flag when it resumes on a live page. A successful submission closes the page
 * with true, and open() gives that to its caller as a bool.
 */
#include "report_target_page.h"

#include "app/api/community/community_moderation_enabled.h"
#include "app/api/media/image_upload_repository.h"
#include "app/api/report/report_repository_provider.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/components/report/report_form.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/image_picker.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/crypto/uuid.h"
#include "framework/logging/exception_log_text.h"
#include "framework/widgets/provider_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.report");
const QString kEvidencePurpose = QStringLiteral("report_evidence");
const QString kSubmitFailed = QStringLiteral("举报提交失败，请稍后重试");
constexpr int kPickQuality = 92;

// Reduces whatever the page was closed with to a bool. The pointer form of any_cast gives null for
// an empty or different value, so only a stored true counts as submitted.
QCoro::Task<bool> submittedBy(QCoro::Task<std::any> shown)
{
    const std::any result = co_await std::move(shown);
    const bool *submitted = std::any_cast<bool>(&result);
    co_return submitted &&*submitted;
}

QCoro::Task<bool> nothingShown()
{
    co_return false;
}

} // namespace

// The steps that await. Each holds the page weakly and checks it, and the
// session it was opened under, after every await.
struct ReportTargetFlows
{
    static void logFailure(const Logger &logger, const QString &step,
                           const std::exception_ptr &failure)
    {
        logger.log(kTag, step + QStringLiteral(" failed error=") + exceptionLogText(failure));
    }

    static QCoro::Task<> openRecords(QPointer<ReportTargetPage> page)
    {
        auto pushing = GuardedNavigation::pushGuarded(page.data(), AppRoutes::mineReports);
        co_await std::move(pushing);
    }

    static QCoro::Task<> pickEvidence(QPointer<ReportTargetPage> page, int remaining)
    {
        // The picker and the logger are read before the await, as the page, and with it
        // m_container, may be out of reach afterwards.
        const auto picker = page->m_container->read(imagePickerProvider);
        const Logger log = page->m_container->read(loggerProvider);
        ImagePickRequest request;
        request.maxSize = QSize(); // as taken, only encoded again
        request.quality = kPickQuality;
        QList<PickedImage> picked;
        bool failed = false;
        try {
            picked = co_await picker->pickImages(request, remaining);
        } catch (...) {
            logFailure(log, QStringLiteral("pick_evidence"), std::current_exception());
            // The failure is only noted here; the toast needs the page, which has to be checked
            // first.
            failed = true;
        }
        if (!page)
            co_return;
        page->m_picking = false;
        if (failed)
            page->showToast(QStringLiteral("无法读取所选图片，请检查相册权限"));
        // mid() drops what a picker returns beyond the number asked for, and the check inside
        // holds the limit against the list as it is now. A rejected image shows a toast and the
        // loop goes on with the next one.
        for (const PickedImage &image : picked.mid(0, remaining)) {
            if (page->m_evidence.size() >= ReportEvidenceRules::maxCount)
                break;
            // What the user picked decides, not what the picker made of it.
            const QString pickedName = image.pickedName.isEmpty() ? image.name : image.pickedName;
            const std::optional<QString> type =
                ReportEvidenceRules::mimeType(image.pickedMimeType, pickedName);
            if (!type) {
                page->showToast(QStringLiteral("证据仅支持 JPG、PNG 或 WebP"));
                continue;
            }
            if (!ReportEvidenceRules::sizeAccepted(image.bytes.size())) {
                page->showToast(QStringLiteral("每张证据截图不能超过 5MB"));
                continue;
            }
            // A file whose name lied (a GIF called .png) was prepared as
            // something else: the upload says what the bytes are.
            const QString uploadType =
                ReportEvidenceRules::mimeType(image.mimeType, QString()).value_or(*type);
            page->m_evidence.append(ReportEvidence{
                image.bytes, ReportEvidenceRules::fileName(pickedName, *type), uploadType, {}});
            // A new image changes the content, so the key goes, as in contentChanged. That method
            // isn't called here because one updateForm after the loop is enough.
            page->m_idempotencyKey.clear();
        }
        page->updateForm();
    }

    // Uploads the images one by one, then sends the report with their asset ids. m_submitting
    // stays set throughout, which makes removeEvidence and pickEvidence refuse, so the index i
    // stays valid across the await.
    static QCoro::Task<> submit(QPointer<ReportTargetPage> page)
    {
        const Logger log = page->m_container->read(loggerProvider);
        const auto uploads = page->m_container->read(imageUploadRepositoryProvider);
        const auto reports = page->m_container->read(reportRepositoryProvider);
        bool submitted = false;
        std::exception_ptr failure;
        try {
            for (qsizetype i = 0; i < page->m_evidence.size(); ++i) {
                // An asset id is kept from an earlier attempt. If the second of three uploads
                // failed, a retry skips the first image and starts at the second.
                if (!page->m_evidence[i].assetId.isEmpty())
                    continue;
                const ReportEvidence shot = page->m_evidence[i];
                const QString purpose = kEvidencePurpose;
                const UploadedImage uploaded = co_await uploads->uploadImage(
                    shot.bytes, shot.fileName, shot.mimeType, purpose);
                if (!page)
                    co_return;
                if (!page->sameSession())
                    break;
                page->m_evidence[i].assetId = uploaded.requireAssetId();
            }
            // Reached after the break above or when there was nothing to upload. If the session
            // changed, the report isn't sent and the page becomes usable again without a message.
            if (!page->sameSession()) {
                page->m_submitting = false;
                page->updateForm();
                co_return;
            }
            QStringList assetIds;
            for (const ReportEvidence &shot : std::as_const(page->m_evidence))
                assetIds.append(shot.assetId);
            // The key is made once and survives a failed attempt, so a retry with unchanged
            // content sends the same key. contentChanged or an added image clears it.
            if (page->m_idempotencyKey.isEmpty())
                page->m_idempotencyKey = Uuid::v4();
            const QString key = page->m_idempotencyKey;
            const QString reason = page->m_reason.value_or(QString());
            const QString note = page->m_form->noteText();
            const ReportTarget target = page->m_target;
            // A target with a snapshot is reported by that snapshot; the other kind goes by id and
            // type.
            if (target.snapshot) {
                co_await reports->submitMessage(assetIds, key, *target.snapshot, reason, note);
            } else {
                co_await reports->submit(assetIds, key, reason, note, target.targetId.value_or(0),
                                         target.targetType);
            }
            submitted = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        // Cleared for success and failure alike, before the session check, so the form doesn't
        // stay locked.
        page->m_submitting = false;
        page->updateForm();
        // Another account's page shows nothing of this one's report.
        if (!page->sameSession())
            co_return;
        if (submitted) {
            closePushedPage(page.data(), true);
            co_return;
        }
        // Not submitted means the catch above ran, because the other ways out have returned, so
        // failure is set here. An ApiException shows its own message; anything else is logged and
        // gets the general text.
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            page->showToast(e.message());
        } catch (...) {
            logFailure(log, QStringLiteral("submit"), std::current_exception());
            page->showToast(kSubmitFailed);
        }
    }
};

ReportTargetPage::ReportTargetPage(ProviderContainer &container, ReportTarget target,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_watcher(this, [this] { refresh(); })
    , m_target(std::move(target))
    , m_identity(container.read(sessionIdentityProvider))
{
    setObjectName(QStringLiteral("report_target_page"));
    m_watcher.useContainer(container);

    m_records = new OrvatAppBarTextAction(QStringLiteral("举报记录"));
    m_records->setObjectName(QStringLiteral("report-records"));
    m_records->hide();
    connect(m_records, &QAbstractButton::clicked, this, [this] {
        if (!m_submitting)
            spawn(ReportTargetFlows::openRecords(this), kTag);
    });

    m_form = new ReportForm({m_target.title, QStringLiteral("补充说明（可选）"),
                             QStringLiteral("可选，最多 3 张，每张不超过 5MB")},
                            reportReasons(), {m_records});
    connect(m_form, &ReportForm::backRequested, this, &ReportTargetPage::leave);
    connect(m_form, &ReportForm::reasonChanged, this, &ReportTargetPage::selectReason);
    connect(m_form, &ReportForm::noteChanged, this, &ReportTargetPage::contentChanged);
    connect(m_form, &ReportForm::pickEvidenceRequested, this, &ReportTargetPage::pickEvidence);
    connect(m_form, &ReportForm::removeEvidenceRequested, this, &ReportTargetPage::removeEvidence);
    connect(m_form, &ReportForm::submitRequested, this, &ReportTargetPage::submit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
    updateForm();
    // Comes last because refresh() uses m_records, which must exist by then.
    m_watcher.updateNow();
}

ReportTargetPage::~ReportTargetPage() = default;

QCoro::Task<bool> ReportTargetPage::open(QWidget *context, ReportTarget target)
{
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    // Without a context or a container around it no page is created, and the caller gets false,
    // the same as for a page left without submitting.
    if (!container)
        return nothingShown();
    return submittedBy(
        pushPageForResult(context, new ReportTargetPage(*container, std::move(target))));
}

void ReportTargetPage::refresh()
{
    // Only a switch that has loaded and reads true shows the action.
    const AsyncValue<bool> moderation = m_watcher.watch(communityModerationEnabledProvider);
    const bool *enabled = moderation.valueOrNull();
    m_records->setVisible(enabled && *enabled);
}

void ReportTargetPage::selectReason(const QString &code)
{
    if (m_submitting || m_reason == code)
        return;
    m_reason = code;
    contentChanged();
}

void ReportTargetPage::pickEvidence()
{
    if (m_submitting || m_picking)
        return;
    // With two images held and a maximum of three, the picker is asked for one.
    const int remaining = ReportEvidenceRules::maxCount - int(m_evidence.size());
    if (remaining <= 0)
        return;
    // Set before the coroutine starts, so a second click can't open another picker and submit()
    // waits until the images are in.
    m_picking = true;
    updateForm();
    spawn(ReportTargetFlows::pickEvidence(this, remaining), kTag);
}

void ReportTargetPage::removeEvidence(int index)
{
    if (m_submitting || index < 0 || index >= m_evidence.size())
        return;
    m_evidence.removeAt(index);
    contentChanged();
}

void ReportTargetPage::submit()
{
    // A reason is required; the note and the images are not. While images are being picked nothing
    // is sent, as the evidence list could still grow.
    if (!m_reason || m_submitting || m_picking || !sameSession())
        return;
    m_submitting = true;
    updateForm();
    spawn(ReportTargetFlows::submit(this), kTag);
}

void ReportTargetPage::leave()
{
    closePushedPage(this);
}

void ReportTargetPage::contentChanged()
{
    // Different content is a different report: the next attempt gets a new key.
    m_idempotencyKey.clear();
    updateForm();
}

void ReportTargetPage::updateForm()
{
    // Pushes the whole state each time instead of single changes, so code that alters a member
    // only has to call this afterwards.
    m_form->setSelectedReason(m_reason);
    QList<QByteArray> shots;
    for (const ReportEvidence &shot : std::as_const(m_evidence))
        shots.append(shot.bytes);
    m_form->setEvidence(shots);
    m_form->setSubmitting(m_submitting);
    m_form->setPickingEvidence(m_picking);
    m_records->setEnabled(!m_submitting);
}

void ReportTargetPage::showToast(const QString &text)
{
    OrvatToast::show(this, text);
}

bool ReportTargetPage::sameSession() const
{
    // Reads the identity anew on each call, so a switch of account during an await is noticed.
    return m_container->read(sessionIdentityProvider) == m_identity;
}

} // namespace orvat
