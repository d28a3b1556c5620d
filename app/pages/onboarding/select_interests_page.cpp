/*
 * Shows the interest catalogue as selectable chips and submits the finished onboarding draft. The
 * selection lives in the view model, not in the chips: a click toggles the id there, and the
 * watched draft brings refresh() round to repaint chips and button. refresh() also picks which of
 * three stacked views is visible: spinner, retry button or catalogue. Submitting runs in a
 * coroutine that holds the page weakly, since the page may be gone when the answer comes.
 */
#include "select_interests_page.h"

#include "app/api/interests/interest_catalog_repository.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/interests/interest_chip.h"
#include "app/components/onboarding/onboarding_logout_button.h"
#include "app/components/startup/gate_progress_indicator.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/onboarding/onboarding_state_error.h"
#include "app/pages/auth/auth_page_support.h"
#include "app/viewmodels/onboarding/onboarding_view_model.h"
#include "framework/async/spawn.h"
#include "onboarding_page_frame.h"
#include "onboarding_primary_button.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.onboarding");

// Places the child above the middle: of 300 spare pixels, 100 go above it and 200 below. The
// returned box owns the child and has no parent yet.
QWidget *centred(QWidget *child)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return box;
}

} // namespace

struct SelectInterestsFlows
{
    static QCoro::Task<> complete(QPointer<SelectInterestsPage> page)
    {
        // Read before the await, while the page is certain to exist.
        OnboardingViewModel &viewModel =
            page->m_container->read(onboardingViewModelProvider.notifier());
        const Logger logger = page->m_container->read(loggerProvider);
        std::exception_ptr failure;
        try {
            co_await viewModel.complete();
        } catch (...) {
            failure = std::current_exception();
        }
        // Ends without a toast if the page has gone, even when the submission failed.
        if (!page)
            co_return;
        if (failure) {
            QString text = QStringLiteral("资料提交失败，请重试");
            // Rethrown to sort by type: the two known errors carry a message for the user, while
            // anything else keeps the general text and is logged.
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &error) {
                text = error.message();
            } catch (const OnboardingStateError &error) {
                text = error.message();
            } catch (...) {
                AuthPage::logFailure(logger, QStringLiteral("onboarding_complete"), failure);
            }
            OrvatToast::show(page, text);
        }
        // Runs after success as well, so a page that is still shown does not stay locked.
        page->setSubmitting(false);
    }
};

SelectInterestsPage::SelectInterestsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_watcher(this, [this] { refresh(); })
{
    setObjectName(QStringLiteral("select_interests_page"));
    m_watcher.useContainer(container);

    m_frame = new OnboardingPageFrame(container, 2, QStringLiteral("选择兴趣标签"),
                                      QStringLiteral("选择3个以上你感兴趣的领域"));
    auto *back = new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("返回"));
    back->setObjectName(QStringLiteral("select-interests-back-button"));
    connect(back, &QAbstractButton::clicked, this, &SelectInterestsPage::goBack);
    m_back = back;
    m_frame->setLeading(back);

    // The order in which views are added matters: refresh() selects the retry view by index 1,
    // because its centring box is not kept in a member.
    m_states = new QStackedWidget;
    auto *spinner = new GateProgressIndicator;
    spinner->setObjectName(QStringLiteral("select-interests-loading"));
    m_loading = centred(spinner);
    m_states->addWidget(m_loading);

    m_retry = new QPushButton(QStringLiteral("加载失败，点击重试"));
    m_retry->setObjectName(QStringLiteral("select-interests-retry"));
    m_retry->setAccessibleName(m_retry->text());
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Outlined);
    // refresh() watches this provider, so the outcome of the new load arrives there and not in
    // this handler.
    connect(m_retry, &QPushButton::clicked, this,
            [this] { m_container->invalidate(interestCategoriesProvider); });
    m_states->addWidget(centred(m_retry));

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("select-interests-catalogue"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Together with the unfilled viewport, this lets the frame's white background show through.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_states->addWidget(m_scroll);
    m_frame->setBody(m_states);

    // Starts without text; the first refresh(), run by updateNow() below, sets label and enabled
    // state through refreshBottom.
    m_complete = makeOnboardingPrimaryButton(QString());
    m_complete->setObjectName(QStringLiteral("select-interests-complete"));
    connect(m_complete, &QPushButton::clicked, this, &SelectInterestsPage::complete);
    m_frame->setBottom(m_complete);

    QWidget::setTabOrder(m_back, m_retry);
    QWidget::setTabOrder(m_retry, m_complete);
    QWidget::setTabOrder(m_complete, m_frame->logoutButton());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // Comes last because refresh() touches the stack, the scroll area and the complete button.
    m_watcher.updateNow();
}

SelectInterestsPage::~SelectInterestsPage() = default;

void SelectInterestsPage::refresh()
{
    const OnboardingDraft &draft = m_watcher.watch(onboardingViewModelProvider);
    // The needed parts are copied out of the referenced draft before the second watch and the
    // widget updates.
    const QStringList chosen = draft.interestIds;
    const bool canComplete = draft.canComplete();
    const AsyncValue<QList<InterestCategory>> catalogue =
        m_watcher.watch(interestCategoriesProvider);
    // A value can still be present during a reload; the loading test makes the spinner win over
    // the old catalogue, and likewise over an old error below.
    if (const auto *categories = catalogue.valueOrNull(); categories && !catalogue.isLoading()) {
        showCatalogue(*categories);
        m_states->setCurrentWidget(m_scroll);
    } else if (catalogue.hasError() && !catalogue.isLoading()) {
        m_states->setCurrentIndex(1);
    } else {
        m_states->setCurrentWidget(m_loading);
    }
    // Selection is set from the draft on each pass, so chips that were just rebuilt get their
    // state here too.
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it)
        it.value()->setSelected(chosen.contains(it.key()));
    refreshBottom(int(chosen.size()), canComplete);
}

void SelectInterestsPage::showCatalogue(const QList<InterestCategory> &categories)
{
    // refresh() also runs when a chip is toggled; returning here keeps the existing widgets and
    // the scroll position. The flag is needed because m_shown starts empty: without it, a first
    // catalogue with no categories would compare equal and no content would be built.
    if (m_hasCatalogue && categories == m_shown)
        return;
    m_hasCatalogue = true;
    m_shown = categories;
    // The old chips are deleted with their content further down, so the map must drop its pointers
    // to them.
    m_chips.clear();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("select-interests-content"));

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    QWidget *previous = m_back;
    for (const InterestCategory &category : categories) {
        auto *name = new OrvatLabel(category.name);
        name->setFont(orvatFont(15, 600));
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, OrvatColors::text);
        name->setPalette(palette);
        column->addWidget(name);
        column->addSpacing(12);

        auto *tags = new QWidget;
        auto *wrap = new WrapLayout(10, 10, tags);
        for (const InterestOption &interest : category.interests) {
            auto *chip = new InterestChip(interest.id, interest.name, InterestChip::Look::Standard);
            chip->setObjectName(QStringLiteral("select-interests-tag-") + interest.id);
            // The requested state is ignored: the view model decides, and the chip changes its
            // look only when refresh() sets it.
            connect(chip, &InterestChip::toggleRequested, this, [this](const QString &id, bool) {
                m_container->read(onboardingViewModelProvider.notifier()).toggleInterest(id);
            });
            wrap->addWidget(chip);
            m_chips.insert(interest.id, chip);
            QWidget::setTabOrder(previous, chip);
            previous = chip;
        }
        column->addWidget(tags);
        column->addSpacing(24);
    }
    column->addStretch(1);
    // takeWidget gives up ownership, so the old content has to be deleted here. On the first call
    // it returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // QScrollArea::setWidget turns this property on, so switching it off only works after that
    // call.
    content->setAutoFillBackground(false);
    QWidget::setTabOrder(previous, m_complete);
}

// The count is not capped: five chosen interests read "5/3". Whether the button works depends on
// canComplete, not on the count, and a running submission disables it in either case.
void SelectInterestsPage::refreshBottom(int chosen, bool canComplete)
{
    const QString text = m_submitting ? QStringLiteral("提交中…")
                                      : QStringLiteral("完成 (已选 ") + QString::number(chosen) +
                                            QStringLiteral("/3)");
    m_complete->setText(text);
    m_complete->setAccessibleName(text);
    m_complete->setEnabled(canComplete && !m_submitting);
}

void SelectInterestsPage::complete()
{
    // This is a public slot, so it checks for itself and does not rely on the button being
    // disabled.
    if (m_submitting)
        return;
    // Reads the current draft rather than the state the button was last painted with.
    if (!m_container->read(onboardingViewModelProvider).canComplete())
        return;
    setSubmitting(true);
    spawn(SelectInterestsFlows::complete(this), kTag);
}

void SelectInterestsPage::goBack()
{
    AuthPage::pop(this);
}

// m_submitting is not part of any provider, so changing it does not trigger refresh(); the button
// is repainted here from the current draft.
void SelectInterestsPage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    const OnboardingDraft &draft = m_container->read(onboardingViewModelProvider);
    refreshBottom(int(draft.interestIds.size()), draft.canComplete());
}

} // namespace orvat
