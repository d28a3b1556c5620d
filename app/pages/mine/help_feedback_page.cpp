/*
 * Builds the help page, a searchable list of questions above a feedback form, and runs the work
 * behind its buttons. A widget signal reaches a method of the page, which refuses it if a running
 * step stands in the way and otherwise spawns a coroutine of HelpFeedbackFlows; the coroutine
 * writes its outcome back into the page's fields. The flags m_submitting and m_picking are shared
 * by both sides, and updateControls() carries them over to the widgets. A submission uploads the
 * screenshots first, because the request names them by asset id. The idempotency key changes with
 * the form, so a repeated attempt with an unchanged form carries the same key.
 */
#include "help_feedback_page.h"

#include "app/api/community/community_moderation_enabled.h"
#include "app/api/feedback/feedback_mailbox.h"
#include "app/api/feedback/feedback_repository_provider.h"
#include "app/api/media/image_upload_repository.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/diagnostics/diagnostics_report_text.h"
#include "app/components/diagnostics/environment_diagnostics_dialog.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/config/app_config.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/legal/ensure_remote_legal_scope.h"
#include "app/services/diagnostics/diagnostics_providers.h"
#include "app/services/media/image_picker.h"
#include "app/session/session_store.h"
#include "app/utils/grapheme_count.h"
#include "app/utils/input_validators.h"
#include "feedback_diagnostics_panel.h"
#include "feedback_evidence_strip.h"
#include "feedback_type_row.h"
#include "framework/async/spawn.h"
#include "framework/crypto/uuid.h"
#include "framework/logging/exception_log_text.h"
#include "help_faq_tile.h"
#include "help_feedback_glyphs.h"
#include "prefixed_line_edit.h"
#include "support_section_label.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.feedback");
const QString kDiagnosticsScope = QStringLiteral("diagnostic_feedback");
const QString kEvidencePurpose = QStringLiteral("feedback_evidence");
// Shown when sameSession() fails, since the page keeps the identity it was opened with and cannot
// move to another one.
const QString kAccountChanged = QStringLiteral("账号已变化，请重新进入反馈页");
constexpr int contentMaxWidth = 720;
constexpr int descriptionMinLines = 5;
constexpr int descriptionMaxLines = 7;
// Counted in graphemes by descriptionEdited(), so an emoji built from several code points uses up
// one of the 2000.
constexpr int descriptionMaxCharacters = 2000;
constexpr int fieldPadding = 12;

const OrvatTextStyle captionStyle{14, 500, OrvatColors::text};
const OrvatTextStyle noteStyle{13, 400, OrvatColors::secondaryText};

// Picks the text for a toast: an ApiException brings its own message, and anything else gets
// `fallback`, so internal error text does not reach the user.
QString failureMessage(const std::exception_ptr &failure, const QString &fallback)
{
    // An exception_ptr cannot be asked for its type, so it is rethrown and sorted by the handlers.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message();
    } catch (...) {
        return fallback;
    }
}

} // namespace

// The steps that await. Each holds the page weakly and checks it after every
// await; the page's container outlives the page.
struct HelpFeedbackFlows
{
    // Dereferences the page, so a flow calls this before its first await and keeps the Logger;
    // afterwards the page may be gone while a failure still has to be logged.
    static Logger logger(const QPointer<HelpFeedbackPage> &page)
    {
        return page->m_container->read(loggerProvider);
    }

    // Takes the Logger and not the page, so it also works from a catch block reached after the
    // page was destroyed.
    static void logFailure(const Logger &logger, const QString &step,
                           const std::exception_ptr &failure)
    {
        logger.log(kTag, step + QStringLiteral(" failed error=") + exceptionLogText(failure));
    }

    // Touches nothing of the page after the await, so it needs no check there.
    static QCoro::Task<> openReports(QPointer<HelpFeedbackPage> page)
    {
        auto pushing = GuardedNavigation::pushGuarded(page.data(), AppRoutes::mineReports);
        co_await std::move(pushing);
    }

    // Collects the report once, when the page opens. On failure m_diagnostics stays empty, and the
    // form can still be sent without it.
    static QCoro::Task<> prepareDiagnostics(QPointer<HelpFeedbackPage> page)
    {
        // Taken out of the page before the await, because the collection goes on using the
        // container even if the page closes meanwhile.
        ProviderContainer *container = page->m_container;
        const Logger log = logger(page);
        const QString pageName = QStringLiteral("help-feedback");
        QString report;
        try {
            report = co_await collectAppDiagnostics(pageName, *container);
        } catch (...) {
            logFailure(log, QStringLiteral("diagnostics"), std::current_exception());
            co_return;
        }
        if (!page)
            co_return;
        // The page keeps the same text that the panel shows, so what submissionText() attaches is
        // what the user could read.
        page->m_diagnostics = report;
        page->m_panel->setDiagnostics(report);
    }

    // Offers the feedback types in a sheet with the current one marked, and applies the choice
    // when the sheet closes.
    static QCoro::Task<> chooseType(QPointer<HelpFeedbackPage> page)
    {
        std::vector<OrvatChoice<FeedbackType>> options;
        for (const FeedbackType type : allFeedbackTypes)
            options.push_back(OrvatChoice<FeedbackType>{type, feedbackTypeLabel(type)});
        const QString title = QStringLiteral("选择反馈类型");
        const std::optional<FeedbackType> current = page->m_type;
        const QWidget *context = page.data();
        const std::optional<FeedbackType> chosen =
            co_await showOrvatChoiceSheet<FeedbackType>(context, title, options, current);
        // The sheet may stay open for long, so the state is tested again here: a dismissed sheet
        // gives no value, the same type must not renew the idempotency key, and a submission under
        // way must keep the type it started with.
        if (!page || !chosen || *chosen == page->m_type || page->m_submitting)
            co_return;
        page->m_type = *chosen;
        page->m_typeRow->setLabel(feedbackTypeLabel(*chosen));
        page->markFormChanged();
    }

    // Lets the user pick screenshots, keeps those that pass the type and size checks, and releases
    // the m_picking flag that the page's pickEvidence() set.
    static QCoro::Task<> pickEvidence(QPointer<HelpFeedbackPage> page)
    {
        const auto picker = page->m_container->read(imagePickerProvider);
        const Logger log = logger(page);
        // Room left for screenshots. With a maximum of three and one already held, the picker is
        // asked for at most two.
        const int limit = FeedbackLimits::evidenceCount - int(page->m_evidence.size());
        ImagePickRequest request;
        request.maxSize = QSize(); // as taken, only encoded again
        request.quality = 92;
        QList<PickedImage> picked;
        bool failed = false;
        try {
            picked = co_await picker->pickImages(request, limit);
        } catch (...) {
            logFailure(log, QStringLiteral("pick_evidence"), std::current_exception());
            // Noted here and handled below, because the page must be checked before it can show a
            // toast.
            failed = true;
        }
        if (!page)
            co_return;
        if (failed)
            page->showToast(QStringLiteral("图片选择失败，请重试"));
        bool added = false;
        for (const PickedImage &image : picked) {
            // Holds the maximum even if the picker returns more images than the limit it was
            // given.
            if (page->m_evidence.size() >= FeedbackLimits::evidenceCount)
                break;
            // The type is judged by the file name, not by the bytes. An unsupported image is
            // skipped with a toast and the rest are still looked at.
            const std::optional<QString> type = feedbackEvidenceMimeType(image.name);
            if (!type) {
                page->showToast(QStringLiteral("仅支持 JPEG、PNG 或 WebP 图片"));
                continue;
            }
            if (image.bytes.size() > FeedbackLimits::evidenceBytes) {
                page->showToast(QStringLiteral("单张图片不能超过 5MB"));
                continue;
            }
            // The asset id starts empty, which marks the shot as not uploaded for send(). The list
            // and the strip grow together, so an index means the same image in both.
            page->m_evidence.append(FeedbackEvidence{image.bytes, image.name, *type, std::nullopt});
            page->m_strip->addImage(image.bytes);
            added = true;
        }
        // One new key covers the whole batch, and a pick that added nothing leaves the key as it
        // was.
        if (added)
            page->markFormChanged();
        // Reached after a failure or an empty pick as well. If it were skipped, pickEvidence() and
        // submit() would go on refusing.
        page->m_picking = false;
        page->updateControls();
    }

    // Second half of requestDiagnostics(true): the box is ticked only once the consent step has
    // been accepted.
    static QCoro::Task<> includeDiagnostics(QPointer<HelpFeedbackPage> page)
    {
        const QString scope = kDiagnosticsScope;
        const bool accepted = co_await ensureRemoteLegalScope(page.data(), scope);
        if (!page)
            co_return;
        // Cleared before the tests below, so that a refusal or a changed session does not block
        // the next try.
        page->m_consentBusy = false;
        // Consent counts only for the session the page belongs to, and a submission that started
        // meanwhile must not gain diagnostics halfway.
        if (!accepted || !page->sameSession() || page->m_submitting)
            co_return;
        page->m_includeDiagnostics = true;
        page->m_panel->setIncluded(true);
        page->markFormChanged();
    }

    // Stores the description alone under the page's draft key. The text is taken before the first
    // await, so later typing is not part of the saved draft.
    static QCoro::Task<> saveDraft(QPointer<HelpFeedbackPage> page)
    {
        Preferences preferences = page->m_container->read(preferencesProvider);
        const Logger log = logger(page);
        const QString key = page->m_draftKey;
        const QString text = page->m_description->toPlainText();
        // Stays false when opening or writing throws, so a refused write and an exception end in
        // the same toast.
        bool saved = false;
        try {
            co_await preferences.open();
            saved = co_await preferences.setString(key, text);
        } catch (...) {
            logFailure(log, QStringLiteral("save_draft"), std::current_exception());
        }
        if (!page)
            co_return;
        page->showToast(saved ? QStringLiteral("文字草稿已保存，手机号和截图不会保存")
                              : QStringLiteral("草稿保存失败，请复制反馈内容"));
    }

    // Loads the saved text into the description, but only into an empty field, so that a restore
    // cannot overwrite what the user has typed.
    static QCoro::Task<> restoreDraft(QPointer<HelpFeedbackPage> page)
    {
        Preferences preferences = page->m_container->read(preferencesProvider);
        const Logger log = logger(page);
        const QString key = page->m_draftKey;
        std::optional<QString> stored;
        bool failed = false;
        try {
            co_await preferences.open();
            stored = preferences.getString(key);
        } catch (...) {
            logFailure(log, QStringLiteral("restore_draft"), std::current_exception());
            failed = true;
        }
        // A submission may have begun while the store was being read; the field must then stay as
        // it is.
        if (!page || page->m_submitting)
            co_return;
        // The session comes first: it may have changed during the read, and then the stored text
        // must not appear, whatever the read gave.
        if (!page->sameSession())
            page->showToast(kAccountChanged);
        else if (failed)
            page->showToast(QStringLiteral("草稿读取失败"));
        else if (!stored || stored->isEmpty())
            page->showToast(QStringLiteral("没有已保存的草稿"));
        else if (!page->m_description->toPlainText().isEmpty())
            page->showToast(QStringLiteral("请先清空当前内容再恢复草稿"));
        else
            page->m_description->setPlainText(*stored); // counts as a change
    }

    // Puts the same text on the clipboard that a submission would send. It needs no sign-in, which
    // makes it the way out for signed-out users.
    static QCoro::Task<> copyFeedback(QPointer<HelpFeedbackPage> page)
    {
        // Copied diagnostics leave the app as well, so the consent scope is ensured here too and
        // not just when the box is ticked.
        if (page->m_includeDiagnostics) {
            const QString scope = kDiagnosticsScope;
            const bool accepted = co_await ensureRemoteLegalScope(page.data(), scope);
            if (!page || !accepted)
                co_return;
        }
        // Tested after the consent step, since the session can change while that is open.
        if (!page->sameSession()) {
            page->showToast(kAccountChanged);
            co_return;
        }
        if (copyToSystemClipboard(page->submissionText()))
            page->showToast(QStringLiteral("已复制，可发送至 ") + feedbackMailbox());
        else
            page->showToast(QStringLiteral("复制失败，请重试"));
    }

    // Runs a submission from consent to outcome. The page's submit() has set m_submitBusy, and
    // each path that ends with the page alive must clear it, or the button would do nothing from
    // then on.
    static QCoro::Task<> submit(QPointer<HelpFeedbackPage> page)
    {
        if (page->m_includeDiagnostics) {
            const QString scope = kDiagnosticsScope;
            const bool accepted = co_await ensureRemoteLegalScope(page.data(), scope);
            if (!page)
                co_return;
            // Both cases stop the submission, but only the changed account gets a toast, as a user
            // who declined already knows why nothing was sent.
            if (!accepted || !page->sameSession()) {
                if (accepted)
                    page->showToast(kAccountChanged);
                page->m_submitBusy = false;
                co_return;
            }
        }
        // Checked after the consent step because the form can still be edited during it; what is
        // checked is then what gets locked and sent.
        if (!page->checkForm()) {
            page->m_submitBusy = false;
            co_return;
        }
        // From here the fields are read-only and markFormChanged() leaves the key alone. During
        // the consent step only m_submitBusy was set.
        page->m_submitting = true;
        page->updateControls();
        // Failures of the uploads and of the request are caught inside send(), so the flags below
        // are also reset after a failed attempt.
        co_await send(page);
        if (!page)
            co_return;
        page->m_submitting = false;
        page->m_submitBusy = false;
        page->updateControls();
    }

    // Uploads what is not uploaded yet, then submits; the outcome is a toast.
    static QCoro::Task<> send(QPointer<HelpFeedbackPage> page)
    {
        const Logger log = logger(page);
        const auto uploads = page->m_container->read(imageUploadRepositoryProvider);
        std::optional<FeedbackSubmissionResult> result;
        std::exception_ptr failure;
        try {
            for (qsizetype i = 0; i < page->m_evidence.size(); ++i) {
                // Makes a retry cheap: if the second of three uploads fails, the first keeps its
                // id and the next attempt starts at the second.
                if (page->m_evidence[i].assetId)
                    continue;
                // Repeated before each upload, so that after a change of account no further
                // screenshot is uploaded under the new one.
                if (!page->sameSession())
                    co_return;
                // A copy in this coroutine, so the bytes and names stay valid if the page and its
                // list go away during the upload.
                const FeedbackEvidence shot = page->m_evidence[i];
                const QString purpose = kEvidencePurpose;
                const UploadedImage uploaded = co_await uploads->uploadImage(
                    shot.bytes, shot.fileName, shot.mimeType, purpose);
                if (!page)
                    co_return;
                // removeEvidence() refuses while m_submitting is set, so `i` still means the shot
                // that was uploaded; the bound is tested all the same before the write.
                if (i < page->m_evidence.size())
                    page->m_evidence[i].assetId = uploaded.requireAssetId();
            }
            // Built after the loop, because it reads the asset ids that the loop fills in.
            const FeedbackSubmission submission = page->submission();
            const auto repository = page->m_container->read(feedbackRepositoryProvider);
            result = co_await repository->submit(submission);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        // Returns with the form, the uploaded ids and the key untouched, so pressing submit again
        // repeats the same request without new uploads.
        if (failure) {
            // An ApiException is told to the user by its own message; other failures show just the
            // general text, so their detail goes to the log.
            if (!isApiException(failure))
                logFailure(log, QStringLiteral("submit"), failure);
            page->showToast(failureMessage(failure, QStringLiteral("提交失败，请稍后重试")));
            co_return;
        }
        if (!result || !page->sameSession())
            co_return;
        // Spawned and not awaited, so the form is cleared at once. It is given values instead of
        // the page and can finish after the page has closed.
        spawn(forgetDraft(page->m_container->read(preferencesProvider), page->m_draftKey, log),
              kTag, log);
        // m_submitting is still set, so these clears do not renew the key. The next edit after the
        // submission does, and the emptied description needs one before checkForm() lets it
        // through.
        page->m_description->clear();
        page->m_phone->clear();
        // Cleared together with the strip, since removeEvidence() uses one index for both.
        page->m_evidence.clear();
        page->m_strip->clear();
        page->showToast(QStringLiteral("反馈已提交，工单编号：") + QString::number(result->id));
    }

    // Removes the saved draft once its feedback is accepted. A failure is only logged, because the
    // submission itself has succeeded.
    static QCoro::Task<> forgetDraft(Preferences preferences, QString key, Logger log)
    {
        bool removed = false;
        try {
            co_await preferences.open();
            removed = co_await preferences.remove(key);
        } catch (...) {
            logFailure(log, QStringLiteral("forget_draft"), std::current_exception());
            co_return;
        }
        if (!removed)
            log.log(kTag, QStringLiteral("forget_draft refused"));
    }

    // Tells the failures that carry a message for the user from the unexpected ones that send()
    // has to log.
    static bool isApiException(const std::exception_ptr &failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

// Takes a snapshot of the session identity that sameSession() compares with later. The draft key
// is made from the environment and the user id, so accounts do not share drafts. Members are
// initialised in the order the class declares them, and m_type relies on it: it reads m_request,
// which `request` was moved into.
HelpFeedbackPage::HelpFeedbackPage(ProviderContainer &container, HelpFeedbackRequest request,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_watcher(this, [this] { refresh(); })
    , m_request(std::move(request))
    , m_identity(container.read(sessionIdentityProvider))
    , m_draftKey(feedbackDraftKey(AppConfig::environment(), m_identity.userId))
    , m_type(m_request.type)
    , m_idempotencyKey(Uuid::v4())
{
    setObjectName(QStringLiteral("help_feedback_page"));
    m_watcher.useContainer(container);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("help-feedback-content"));
    column->setMaximumWidth(contentMaxWidth);
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(16, 8, 16, 32);
    sections->setSpacing(0);
    sections->addWidget(buildFaqSection());
    sections->addWidget(buildFeedbackSection());
    sections->addStretch(1);

    auto *content = new QWidget;
    // Centres the column: it takes the width up to its maximum, and the two stretches share the
    // rest. A viewport 1000 wide leaves 140 on each side of the 720.
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(0);
    centred->addWidget(column, 1);
    centred->addStretch(0);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("help-feedback-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    QPalette viewport = scroll->viewport()->palette();
    viewport.setColor(QPalette::Window, OrvatColors::pageBackground);
    scroll->viewport()->setPalette(viewport);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setAutoFillBackground(true);
    // Must follow setWidget(), which turns this property on; otherwise the content would paint
    // over the viewport's background.
    content->setAutoFillBackground(false);

    m_scaffold = new MineDetailScaffold(QStringLiteral("帮助与反馈"), scroll);
    m_reports = new OrvatAppBarTextAction(QStringLiteral("我的举报"));
    m_reports->setObjectName(QStringLiteral("help-feedback-my-reports"));
    // Stays hidden until refresh() learns that community moderation is enabled.
    m_reports->hide();
    m_scaffold->appBar()->addTrailingWidget(m_reports);
    connect(m_reports, &QAbstractButton::clicked, this,
            [this] { spawn(HelpFeedbackFlows::openReports(this), kTag); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    updateControls();
    // Runs refresh(), which uses m_panel and m_reports, so both have to exist by now.
    m_watcher.updateNow();
    spawn(HelpFeedbackFlows::prepareDiagnostics(this), kTag, container.read(loggerProvider));
}

HelpFeedbackPage::~HelpFeedbackPage() = default;

// Builds the search field, the card of questions and the line shown when nothing matches, and
// keeps the pointers that filterFaq() works on.
QWidget *HelpFeedbackPage::buildFaqSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("help-faq-search"));
    auto *searchBox =
        new OrvatInputField(m_search, orvatInputDecoration(QStringLiteral("搜索常见问题"),
                                                           QString(), OrvatInputKind::Search));
    QAction *clear = m_search->addAction(
        helpFeedbackGlyphIcon(HelpFeedbackGlyph::Close, OrvatColors::secondaryText),
        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("help-faq-search-clear"));
    clear->setText(QStringLiteral("清除"));
    clear->setToolTip(QStringLiteral("清除"));
    clear->setVisible(false);
    // Clearing goes through textChanged like typing does, so the mark hides itself and the full
    // list returns without further code.
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        filterFaq();
    });
    layout->addWidget(searchBox);
    layout->addWidget(new SupportSectionLabel(QStringLiteral("常见问题")));

    MineSectionCardStyle style;
    style.padding = QMargins();
    m_faqCard = new MineSectionCard({}, style);
    m_faqCard->setObjectName(QStringLiteral("help-faq-list"));
    for (const HelpFaqEntry &entry : helpFaqEntries()) {
        // A divider goes before each tile except the first, so divider i - 1 sits above tile i.
        // filterFaq() counts on that.
        if (!m_faqTiles.isEmpty()) {
            auto *divider = new MineCardDivider;
            m_faqDividers.append(divider);
            m_faqCard->addChild(divider);
        }
        auto *tile = new HelpFaqTile(entry);
        m_faqTiles.append(tile);
        m_faqCard->addChild(tile);
    }
    layout->addWidget(m_faqCard);

    m_noMatch = orvatTextLabel(QStringLiteral("没有找到相关问题"), noteStyle);
    m_noMatch->setObjectName(QStringLiteral("help-faq-empty"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setContentsMargins(0, 16, 0, 16);
    m_noMatch->hide();
    layout->addWidget(m_noMatch);
    return section;
}

// Builds the form row by row and connects each control to the method of the page that guards its
// action.
QWidget *HelpFeedbackPage::buildFeedbackSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SupportSectionLabel(QStringLiteral("意见反馈")));

    auto *form = new QWidget;
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    m_typeRow = new FeedbackTypeRow;
    m_typeRow->setLabel(feedbackTypeLabel(m_type));
    connect(m_typeRow, &QAbstractButton::clicked, this, &HelpFeedbackPage::chooseType);
    rows->addWidget(m_typeRow, 0, Qt::AlignLeft);

    // The prepared text goes with the feedback; the user sees what is sent.
    if (!m_request.initialContent.trimmed().isEmpty()) {
        rows->addWidget(orvatTextLabel(QStringLiteral("附带内容"), captionStyle));
        auto *prepared = new DiagnosticsReportText;
        prepared->setObjectName(QStringLiteral("help-feedback-prepared"));
        prepared->setAccessibleName(QStringLiteral("附带内容"));
        prepared->setReport(m_request.initialContent);
        prepared->setMaximumHeight(160);
        prepared->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QScrollBar *scroll = prepared->verticalScrollBar();
        // Goes back to the start whenever the scroll range changes, as it does when the text is
        // laid out, so the prepared text is read from its first line.
        connect(scroll, &QScrollBar::rangeChanged, scroll,
                [scroll](int minimum, int) { scroll->setValue(minimum); });
        auto *box = new QWidget;
        box->setAutoFillBackground(true);
        QPalette tinted = box->palette();
        tinted.setColor(QPalette::Window, OrvatColors::pageBackground);
        box->setPalette(tinted);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 8, 10, 8);
        boxLayout->addWidget(prepared);
        rows->addWidget(box);
    }

    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("help-feedback-description"));
    m_description->setTabChangesFocus(true);
    m_description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_descriptionBox = new OrvatInputField(
        m_description, orvatInputDecoration(QStringLiteral("请详细描述您的建议（10–2000字）")));
    connect(m_description, &QPlainTextEdit::textChanged, this,
            &HelpFeedbackPage::descriptionEdited);
    rows->addWidget(m_descriptionBox);
    // Needs m_descriptionBox, so it comes after the field has been wrapped; it gives the empty
    // field its height of five lines.
    fitDescriptionHeight();

    rows->addWidget(orvatTextLabel(QStringLiteral("截图上传（最多3张）"), captionStyle));
    m_strip = new FeedbackEvidenceStrip;
    connect(m_strip, &FeedbackEvidenceStrip::addRequested, this, &HelpFeedbackPage::pickEvidence);
    connect(m_strip, &FeedbackEvidenceStrip::removeRequested, this,
            &HelpFeedbackPage::removeEvidence);
    rows->addWidget(m_strip);

    auto *phone = new PrefixedLineEdit(QStringLiteral("+86  "));
    phone->setObjectName(QStringLiteral("help-feedback-phone"));
    phone->setMaxLength(11);
    // Accepts unfinished numbers, as it must while the user types. Whether the number is a real
    // mobile number is left to checkForm().
    phone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), phone));
    auto *phoneBox = new OrvatInputField(
        phone, orvatInputDecoration(QString(), QStringLiteral("中国大陆手机号（选填）")));
    phone->reservePrefixRoom();
    m_phone = phone;
    connect(m_phone, &QLineEdit::textChanged, this, &HelpFeedbackPage::markFormChanged);
    rows->addWidget(phoneBox);

    m_panel = new FeedbackDiagnosticsPanel;
    connect(m_panel, &FeedbackDiagnosticsPanel::includeRequested, this,
            &HelpFeedbackPage::requestDiagnostics);
    connect(m_panel, &FeedbackDiagnosticsPanel::saveRequested, this, &HelpFeedbackPage::saveDraft);
    connect(m_panel, &FeedbackDiagnosticsPanel::restoreRequested, this,
            &HelpFeedbackPage::restoreDraft);
    connect(m_panel, &FeedbackDiagnosticsPanel::copyRequested, this,
            &HelpFeedbackPage::copyFeedback);
    rows->addWidget(m_panel);

    m_submit = new QPushButton(QStringLiteral("提交反馈"));
    m_submit->setObjectName(QStringLiteral("help-feedback-submit"));
    OrvatTheme::applyButtonVariant(m_submit, OrvatButtonVariant::Filled);
    connect(m_submit, &QPushButton::clicked, this, &HelpFeedbackPage::submit);
    rows->addWidget(m_submit);

    auto *note = orvatTextLabel(QStringLiteral("反馈将由运营人员查看和处理"), noteStyle);
    note->setAlignment(Qt::AlignCenter);
    rows->addWidget(note);

    layout->addWidget(new MineSectionCard({form}));
    return section;
}

// Reads the providers through watch(), so the watcher calls this again when one changes, while
// read() elsewhere takes the value of the moment.
void HelpFeedbackPage::refresh()
{
    const SessionState session = m_watcher.watch(sessionStoreProvider);
    m_panel->setSignedIn(session.isAuthenticated());
    const AsyncValue<bool> moderation = m_watcher.watch(communityModerationEnabledProvider);
    const bool *enabled = moderation.valueOrNull();
    // No value yet counts as disabled, so the action does not flash up before the answer is known.
    m_reports->setVisible(enabled && *enabled);
}

// Shows the matching tiles and keeps one divider between neighbours that are visible. If only
// tiles 1 and 3 of 0 to 3 match, divider 0 hides because nothing visible precedes it, divider 1
// hides with tile 2, and divider 2 stays as the line between the two.
void HelpFeedbackPage::filterFaq()
{
    const QString search = m_search->text();
    bool anyBefore = false;
    for (qsizetype i = 0; i < m_faqTiles.size(); ++i) {
        const bool shown = helpFaqMatches(m_faqTiles[i]->entry(), search);
        m_faqTiles[i]->setVisible(shown);
        if (i > 0)
            m_faqDividers[i - 1]->setVisible(shown && anyBefore);
        anyBefore = anyBefore || shown;
    }
    m_faqCard->setVisible(anyBefore);
    m_noMatch->setVisible(!anyBefore);
}

// Joins the prepared text, the description and, if the box is ticked, the diagnostics. Copying,
// checking and submitting all use it, so they agree on the text.
QString HelpFeedbackPage::submissionText() const
{
    const std::optional<QString> attached =
        m_includeDiagnostics ? m_diagnostics : std::optional<QString>();
    return feedbackSubmissionText(m_request.initialContent, m_description->toPlainText(), attached);
}

// Gathers the form into one request. send() calls it after the uploads, when the asset ids are
// known.
FeedbackSubmission HelpFeedbackPage::submission() const
{
    FeedbackSubmission s;
    const QString phone = m_phone->text().trimmed();
    if (!phone.isEmpty())
        s.contactPhone = phone;
    s.content = submissionText();
    // The box can be ticked while no report exists, so the flag is set only if the text really
    // contains one.
    s.includeDiagnostics = m_includeDiagnostics && m_diagnostics.has_value();
    for (const FeedbackEvidence &shot : m_evidence)
        s.evidenceAssetIds.append(shot.assetId.value_or(QString()));
    s.type = m_type;
    s.idempotencyKey = m_idempotencyKey;
    return s;
}

bool HelpFeedbackPage::checkForm()
{
    // Passes the description and the full text separately, as the lower limit concerns what the
    // user wrote and the upper one the total. A description of 1900 characters fits the field, yet
    // with 300 more of diagnostics it exceeds 2000.
    if (!feedbackTextFits(m_description->toPlainText(), submissionText())) {
        showToast(QStringLiteral("请填写至少10字的说明，含诊断信息总计不超过2000字"));
        return false;
    }
    const QString phone = m_phone->text().trimmed();
    // The number is optional, so an empty field passes and only an entered one is tested.
    if (!phone.isEmpty() && !InputValidators::isMobile(phone)) {
        showToast(QStringLiteral("请输入有效的 11 位中国大陆手机号"));
        return false;
    }
    return true;
}

// Gives the changed form a new idempotency key, so it counts as a new request and not as a repeat
// of the last one. During a submission the key stays fixed.
void HelpFeedbackPage::markFormChanged()
{
    if (!m_submitting)
        m_idempotencyKey = Uuid::v4();
}

void HelpFeedbackPage::descriptionEdited()
{
    const QString text = m_description->toPlainText();
    // Cuts between graphemes, so a combined emoji is kept or dropped as a whole. The size compared
    // below is in UTF-16 units, which is also what cursor positions count. With 2003 plain
    // letters, `kept` has 2000 and the last three are removed.
    const QString kept = leadingGraphemes(text, descriptionMaxCharacters);
    if (kept.size() < text.size()) {
        // Past the limit: what does not fit is dropped from the end.
        QTextCursor cursor(m_description->document());
        cursor.setPosition(int(kept.size()));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return; // the removal reports the change again
    }
    fitDescriptionHeight();
    markFormChanged();
}

void HelpFeedbackPage::fitDescriptionHeight()
{
    // Five lines at least, seven at most; beyond that the field scrolls.
    const qreal lines = m_description->document()->documentLayout()->documentSize().height();
    // The layout of a plain text edit gives its height in lines, not pixels. Three lines are shown
    // as five, six as six, and forty as seven.
    const int shown = std::clamp(int(std::ceil(lines)), descriptionMinLines, descriptionMaxLines);
    const int lineHeight = QFontMetrics(m_description->font()).lineSpacing();
    // With six lines and a line spacing of 20 this gives 120 + 24 + 4 = 148.
    m_descriptionBox->setFixedHeight(shown * lineHeight + 2 * fieldPadding + 4);
}

// Derives the state of the controls from m_submitting and m_picking, so call it after changing
// either one.
void HelpFeedbackPage::updateControls()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("提交反馈"));
    m_submit->setEnabled(!m_submitting && !m_picking);
    m_typeRow->setEnabled(!m_submitting);
    m_strip->setBusy(m_submitting, m_picking);
    m_panel->setSubmitting(m_submitting);
    // Read-only instead of disabled, so the text can still be selected while it is being sent.
    m_description->setReadOnly(m_submitting);
    m_phone->setReadOnly(m_submitting);
}

void HelpFeedbackPage::showToast(const QString &text)
{
    OrvatToast::show(this, text);
}

bool HelpFeedbackPage::sameSession() const
{
    return m_container->read(sessionIdentityProvider) == m_identity;
}

bool HelpFeedbackPage::signedIn() const
{
    return m_container->read(sessionStoreProvider).isAuthenticated();
}

void HelpFeedbackPage::chooseType()
{
    if (m_submitting)
        return;
    spawn(HelpFeedbackFlows::chooseType(this), kTag);
}

void HelpFeedbackPage::pickEvidence()
{
    if (m_submitting || m_picking || m_evidence.size() >= FeedbackLimits::evidenceCount)
        return;
    // Set before the flow is spawned, so a second click finds it and cannot open another picker.
    m_picking = true;
    updateControls();
    spawn(HelpFeedbackFlows::pickEvidence(this), kTag);
}

void HelpFeedbackPage::removeEvidence(int index)
{
    if (m_submitting || index < 0 || index >= m_evidence.size())
        return;
    // The same index is removed from the list and from the strip; they must stay in step, or a
    // later removal would take the wrong image.
    m_evidence.removeAt(index);
    m_strip->removeImage(index);
    markFormChanged();
}

// Turning the box off takes effect at once, while turning it on waits for consent. A request for
// the state it already has is ignored and leaves the key as it was.
void HelpFeedbackPage::requestDiagnostics(bool include)
{
    if (m_submitting || m_consentBusy || include == m_includeDiagnostics)
        return;
    if (!include) {
        if (!sameSession())
            return;
        m_includeDiagnostics = false;
        m_panel->setIncluded(false);
        markFormChanged();
        return;
    }
    // Keeps a second request from starting another consent step; includeDiagnostics() of the flows
    // clears it.
    m_consentBusy = true;
    spawn(HelpFeedbackFlows::includeDiagnostics(this), kTag);
}

void HelpFeedbackPage::saveDraft()
{
    if (m_submitting)
        return;
    if (!sameSession()) {
        showToast(kAccountChanged);
        return;
    }
    spawn(HelpFeedbackFlows::saveDraft(this), kTag);
}

void HelpFeedbackPage::restoreDraft()
{
    if (m_submitting)
        return;
    if (!sameSession()) {
        showToast(kAccountChanged);
        return;
    }
    spawn(HelpFeedbackFlows::restoreDraft(this), kTag);
}

// Has no session check of its own, because the flow makes it after the consent step.
void HelpFeedbackPage::copyFeedback()
{
    if (m_submitting)
        return;
    spawn(HelpFeedbackFlows::copyFeedback(this), kTag);
}

void HelpFeedbackPage::submit()
{
    // m_submitBusy is needed beside m_submitting, which is not yet set while the consent step is
    // open; without it a second click could start a second submission.
    if (m_submitting || m_picking || m_submitBusy)
        return;
    if (!sameSession()) {
        showToast(kAccountChanged);
        return;
    }
    // Comes after the session check, so it is reached by a page that was opened signed out. Its
    // user is told to copy the text and send it by mail.
    if (!signedIn()) {
        showToast(QStringLiteral("未登录时请复制反馈内容，发送至 ") + feedbackMailbox());
        return;
    }
    m_submitBusy = true;
    spawn(HelpFeedbackFlows::submit(this), kTag);
}

} // namespace orvat
