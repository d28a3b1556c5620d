/*
 * Puts the shared report form in front of one group's report state and lets a caller await whether
 * the report was accepted. Form signals go to the state, and the state's changed signal runs
 * render, which writes the state back into the form. The static open pushes the page and turns its
 * closing value into a bool; submit closes the page with true after an accepted report, which is
 * what makes that bool true.
 */
#include "report_chat_group_page.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/components/report/report_form.h"
#include "app/viewmodels/chat_group_settings/report_chat_group_state.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.chat_group.report");
const QString kOptionalNote = QStringLiteral("补充说明（可选）");

// The closing value arrives as std::any. The pointer form of any_cast yields null for an empty
// value or another type, so a page closed without a bool counts as not accepted instead of
// throwing.
QCoro::Task<bool> acceptedBy(QCoro::Task<std::any> closing)
{
    const std::any result = co_await std::move(closing);
    const bool *accepted = std::any_cast<bool>(&result);
    co_return (accepted && *accepted);
}

// The page can be destroyed while the report is being sent, so the QPointer is tested again after
// the await. A report that isn't accepted leaves the page open.
QCoro::Task<> submit(QPointer<ReportChatGroupPage> page)
{
    auto submitting = page->state().submit();
    const bool accepted = co_await std::move(submitting);
    if (page && accepted)
        closePushedPage(page, true);
}

// The form names its note once; the heading follows the reason here.
void relabelNote(ReportForm *form, const QString &label)
{
    QPlainTextEdit *note = form->noteField();
    if (!note || note->accessibleName() == label)
        return;
    for (QLabel *heading : form->findChildren<QLabel *>()) {
        // The heading is found by its text, which must still equal the note's accessible name.
        // That is why the name is updated last: changing it first would leave nothing to match on.
        if (heading->text() == note->accessibleName()) {
            heading->setText(label);
            break;
        }
    }
    note->setAccessibleName(label);
}

} // namespace

ReportChatGroupPage::ReportChatGroupPage(ProviderContainer &container, qint64 groupId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_state(new ReportChatGroupState(container, groupId, this))
    , m_form(new ReportForm({QStringLiteral("举报群聊"), kOptionalNote,
                             QStringLiteral("可选，最多 3 张，每张不超过 5MB；支持 JPG、PNG")},
                            ReportChatGroupState::reasons()))
{
    setObjectName(QStringLiteral("report_chat_group_page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);

    connect(m_form, &ReportForm::backRequested, this, [this] { closePushedPage(this); });
    connect(m_form, &ReportForm::reasonChanged, m_state, &ReportChatGroupState::selectReason);
    connect(m_form, &ReportForm::noteChanged, this,
            [this] { m_state->setNote(m_form->noteText()); });
    connect(m_form, &ReportForm::pickEvidenceRequested, this,
            [this] { spawn(m_state->pickEvidence(), kTag); });
    connect(m_form, &ReportForm::removeEvidenceRequested, m_state,
            &ReportChatGroupState::removeEvidence);
    connect(m_form, &ReportForm::submitRequested, this, [this] { spawn(submit(this), kTag); });
    connect(m_state, &ReportChatGroupState::changed, this, &ReportChatGroupPage::render);
    connect(m_state, &ReportChatGroupState::toast, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
    // The signals report later changes, so the state's starting values have to be drawn once here.
    render();
}

ReportChatGroupPage::~ReportChatGroupPage() = default;

QCoro::Task<bool> ReportChatGroupPage::open(QWidget *context, qint64 groupId)
{
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    if (!container)
        return acceptedBy(pushPageForResult(nullptr, nullptr));
    return acceptedBy(pushPageForResult(context, new ReportChatGroupPage(*container, groupId)));
}

void ReportChatGroupPage::render()
{
    m_form->setSelectedReason(m_state->selectedReason());
    QList<QByteArray> shots;
    for (const GroupReportEvidenceDraft &draft : m_state->evidence())
        shots.append(draft.bytes);
    m_form->setEvidence(shots);
    m_form->setSubmitting(m_state->submitting());
    m_form->setPickingEvidence(m_state->picking());
    relabelNote(m_form, m_state->noteLabel());
}

} // namespace orvat
