/*
 * Shows the user's newest creator application and, where one may be filed, the form for it. reload
 * starts load, which stores the record and calls showApplication; that clears the content column
 * and builds a status card, an ineligibility notice or the form. Tags and uploaded images live in
 * members, and the update methods redraw their part of the form from them. The page's coroutines
 * hold it through a QPointer and test that after each await, since the page can be gone by then.
 * m_uploading and m_submitting keep uploads, removals and submissions from overlapping.
 */
#include "creator_application_page.h"

#include "app/api/interests/interest_catalog_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/components/common/buttons/thumbnail_remove_button.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/interests/interest_multi_select_sheet.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/api_exception.h"
#include "app/services/media/image_picker.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("mine.creator_application");
// Portfolio pictures are asked for within this box, re-encoded at quality 88.
constexpr int kPortfolioBound = 2048;
constexpr int kPortfolioQuality = 88;
constexpr int kThumb = 72;

QLabel *label(const QString &text, const OrvatTextStyle &style)
{
    auto *l = new OrvatLabel(text);
    l->setWordWrap(true);
    l->setFont(style.font());
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, style.color);
    l->setPalette(palette);
    return l;
}

QLabel *fieldTitle(const QString &text)
{
    return label(text, OrvatTextStyle{15, 600, OrvatColors::text});
}

QString interestNames(const QList<MineInterest> &interests)
{
    QStringList names;
    for (const MineInterest &interest : interests)
        names << interest.name;
    return names.join(QStringLiteral("、"));
}

// The badge starts out as under review, so a status other than approved or rejected would get that
// text and the amber tone. Tags and the review note are left out when empty, and a missing note
// counts as empty.
QWidget *statusCard(const MineCreatorApplication &application)
{
    const QString &status = application.status;
    QString badgeText = QStringLiteral("审核中");
    QColor tone = QColor(0xD9, 0x77, 0x06);
    if (status == QLatin1String("approved")) {
        badgeText = QStringLiteral("已通过");
        tone = OrvatColors::brand;
    } else if (status == QLatin1String("rejected")) {
        badgeText = QStringLiteral("未通过");
        tone = OrvatColors::error;
    }
    auto *card = new MineSectionCard;
    card->setObjectName(QStringLiteral("creator-application-status"));
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label(QStringLiteral("UP 主认证申请"), OrvatTextStyles::titleMedium), 1);
    auto *badge = new MineStatusBadge(badgeText, tone);
    badge->setObjectName(QStringLiteral("creator-application-badge"));
    badge->setAccessibleName(badgeText);
    row->addWidget(badge);
    card->addChild(head);
    if (!application.mainInterests.isEmpty()) {
        card->addChild(
            label(QStringLiteral("主营行业标签：") + interestNames(application.mainInterests),
                  OrvatTextStyles::bodyMedium));
    }
    const QString note = application.reviewReasonNote.value_or(QString());
    if (!note.isEmpty()) {
        QLabel *reason = label(QStringLiteral("审核说明：") + note, OrvatTextStyles::bodyMedium);
        reason->setObjectName(QStringLiteral("creator-application-note"));
        card->addChild(reason);
    }
    return card;
}

QWidget *benefitCard(const char *title, const char *text)
{
    auto *card = new MineSectionCard({}, MineSectionCardStyle{QMargins(12, 12, 12, 12)});
    card->addChild(label(QString::fromUtf8(title), OrvatTextStyle{14, 600, OrvatColors::brand}));
    card->addChild(label(QString::fromUtf8(text), OrvatTextStyles::bodySmall));
    return card;
}

QPushButton *outlined(const QString &text)
{
    auto *button = new QPushButton(text);
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Outlined);
    return button;
}

// Turns a caught exception into toast text by throwing it again and sorting it by type: an
// ApiException brings its own message, anything else gives the fallback. The pointer must not be
// null, since rethrowing a null exception_ptr is undefined; the callers pass
// std::current_exception() from inside a catch block.
QString errorText(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message();
    } catch (...) {
        return fallback;
    }
}

QString mimeTypeOf(const PickedImage &image)
{
    if (!image.mimeType.isEmpty())
        return image.mimeType;
    const QString name = image.name.toLower();
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

// Takes the QPointer by value, so the coroutine frame owns a copy that turns null when the widget
// dies. The std::any result lets it serve as a guarded action in showRules, which ignores the
// value.
QCoro::Task<std::any> rulesSheet(QPointer<QWidget> context)
{
    if (!context)
        co_return std::any();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("creator-application-rules"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 28);
    column->setSpacing(10);
    column->addWidget(label(QStringLiteral("UP主认证规则与要求"), OrvatTextStyles::titleLarge));
    for (const char *line :
         {"· 账号状态正常，提交的资料真实有效。", "· 创作简介应说明持续创作方向和内容特色。",
          "· 代表作品需为申请人原创，不得侵犯他人权益。",
          "· 审核中不可重复提交；驳回后可按审核说明修改并重新申请。"})
        column->addWidget(label(QString::fromUtf8(line), OrvatTextStyles::bodyMedium));
    auto showing = showOrvatBottomSheet(context, new OrvatBottomSheet(content));
    std::any result = co_await std::move(showing);
    co_return result;
}

// Through the guarded modal, so a second tap while it opens does nothing.
QCoro::Task<> showRules(QPointer<QWidget> context)
{
    GuardedNavigation::Action action = std::bind(rulesSheet, context);
    auto showing = GuardedNavigation::runGuardedModal(context, std::move(action));
    co_await std::move(showing);
}

} // namespace

// Builds the three stack pages and an empty content column but loads nothing; rebuild starts the
// first load. The stack opens on the loading view because QStackedWidget makes the first page
// added the current one, which matches the initial m_shown.
CreatorApplicationPage::CreatorApplicationPage(QWidget *parent)
    : ConsumerWidget(parent)
    , m_stack(new QStackedWidget)
    , m_loadingView(new QWidget)
    , m_errorView(new QWidget)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("creator-application-page"));
    auto *loading = new QVBoxLayout(m_loadingView);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);

    auto *error = new QVBoxLayout(m_errorView);
    error->addStretch(1);
    QLabel *failed = label(QStringLiteral("数据加载失败"), OrvatTextStyles::bodyLarge);
    failed->setAlignment(Qt::AlignHCenter);
    error->addWidget(failed);
    QPushButton *retry = outlined(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("creator-application-reload"));
    retry->setMaximumWidth(200);
    error->addWidget(retry, 0, Qt::AlignHCenter);
    error->addStretch(2);
    connect(retry, &QPushButton::clicked, this, &CreatorApplicationPage::reload);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_content);
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(16, 16, 16, 24);
    m_contentColumn->setSpacing(14);

    // The order counts: showApplication selects the scroll area by index 2, as no member keeps a
    // pointer to it.
    m_stack->addWidget(m_loadingView);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(scroll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new MineDetailScaffold(QStringLiteral("成为UP主"), m_stack));
}

QStringList CreatorApplicationPage::portfolioAssetIds() const
{
    QStringList ids;
    for (const PortfolioImage &image : m_portfolio)
        ids << image.assetId;
    return ids;
}

// Null until a form has been built and again once its button is deleted, because m_submit is a
// QPointer. The same goes for introField, and for addImageTile, which is also null while the
// portfolio is full.
QAbstractButton *CreatorApplicationPage::submitButton() const
{
    return m_submit.data();
}

CreatorApplicationPage::~CreatorApplicationPage() = default;

QPlainTextEdit *CreatorApplicationPage::introField() const
{
    return m_intro.data();
}

QAbstractButton *CreatorApplicationPage::addImageTile() const
{
    return m_addTile.data();
}

// Serves the first load, the retry button and the fetch after a submission. Each call raises the
// generation, which outdates loads still in flight: if load 1 is pending when a retry makes the
// generation 2, its answer finds 1 != 2 and is dropped, whether it is a record or an error.
void CreatorApplicationPage::reload()
{
    ++m_generation;
    m_shown = Shown::loading;
    m_stack->setCurrentWidget(m_loadingView);
    spawn(load(QPointer<CreatorApplicationPage>(this), m_generation),
          kTag + QStringLiteral(".load"));
}

// QCoro tasks start running when called, so self is still alive up to the first co_await; after
// that, page and generation are both checked before a member is touched. The shared_ptr keeps the
// repository alive while the request runs.
QCoro::Task<> CreatorApplicationPage::load(QPointer<CreatorApplicationPage> self,
                                           quint64 generation)
{
    std::shared_ptr<MineAccountRepository> repository =
        self->container().read(mineAccountRepositoryProvider);
    try {
        auto fetching = repository->fetchLatestCreatorApplication();
        MineCreatorApplication application = co_await std::move(fetching);
        if (!self || self->m_generation != generation)
            co_return;
        self->m_application = std::move(application);
        // Cleared before showApplication so that the fresh record, not the old editor text, fills
        // the intro and the tags.
        self->m_formFilled = false;
        self->showApplication();
    } catch (...) {
        if (!self || self->m_generation != generation)
            co_return;
        self->m_shown = Shown::error;
        self->m_stack->setCurrentWidget(self->m_errorView);
    }
}

void CreatorApplicationPage::rebuild()
{
    // The first load waits for the page's scope, known from here on.
    if (m_generation == 0)
        reload();
    const AsyncValue<MineProfile> profile = watch(mineViewModelProvider);
    watch(interestCategoriesProvider);
    // A profile that arrives later may say whether this account can apply.
    if (m_application && m_application->status == QLatin1String("none")) {
        // A profile without a value counts as eligible, so the form is offered until the profile
        // says otherwise. The column is rebuilt only when this verdict differs from the view
        // shown; other profile changes leave the form's widgets, focus and cursor alone.
        const bool ineligible =
            profile.valueOrNull() && !profile.value().capabilities.canApplyCreator;
        if (ineligible != (m_shown == Shown::ineligible))
            showApplication();
    }
    updateInterests();
}

// Rebuilds the content column from m_application, which must hold a value. Pending and approved
// show the card, none with a profile that forbids applying shows the notice, and the rest,
// rejected included, gets the form. It can run several times per load, so what the user entered
// has to outlive the widgets it clears.
void CreatorApplicationPage::showApplication()
{
    const MineCreatorApplication &application = *m_application;
    // Filled from the record once per load; a later rebuild keeps what was typed.
    const QString introText =
        m_formFilled && m_intro ? m_intro->toPlainText() : application.intro.value_or(QString());
    // Tag ids survive a rebuild in m_interests. The typed intro exists only in the editor, so it
    // was copied out above, before the editor is removed below.
    if (!m_formFilled) {
        m_formFilled = true;
        m_interests.clear();
        for (const MineInterest &interest : application.mainInterests)
            m_interests << interest.id;
    }

    // takeAt hands over the layout item, and deleting that does not delete the widget it holds, so
    // both are released here. deleteLater keeps the widgets alive until control is back in the
    // event loop.
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // deleteLater leaves the old editor alive for now and the QPointer set. Clearing it by hand
    // keeps currentForm and the next run from reading a discarded editor.
    m_intro = nullptr;
    m_stack->setCurrentIndex(2);

    const QString &status = application.status;
    const AsyncValue<MineProfile> profile = read(mineViewModelProvider);
    if (status == QLatin1String("pending") || status == QLatin1String("approved")) {
        m_shown = Shown::status;
        m_contentColumn->addWidget(statusCard(application));
        if (status == QLatin1String("pending")) {
            auto *notice = new MineInlineNotice(
                QStringLiteral(
                    "申请正在审核中。当前接口不支持撤回或重复提交，请耐心等待审核结果。"),
                QIcon(), QColor(0xD9, 0x77, 0x06));
            notice->setObjectName(QStringLiteral("creator-application-pending"));
            m_contentColumn->addWidget(notice);
        }
    } else if (status == QLatin1String("none") && profile.valueOrNull() &&
               !profile.value().capabilities.canApplyCreator) {
        m_shown = Shown::ineligible;
        auto *notice = new MineInlineNotice(
            QStringLiteral("当前账号暂不具备 UP 主申请资格，请确认账号状态正常且尚未成为创作者。"),
            QIcon(), OrvatColors::secondaryText);
        notice->setObjectName(QStringLiteral("creator-application-ineligible"));
        m_contentColumn->addWidget(notice);
    } else {
        m_shown = Shown::form;
        // fillForm has to come first, as it creates m_intro. Text set afterwards passes through
        // the textChanged handler, so an intro from the record is cut to the limit and counted
        // like typed text.
        fillForm(m_contentColumn, status == QLatin1String("rejected"));
        m_intro->setPlainText(introText);
    }
    m_contentColumn->addStretch(1);
}

// Creates the form's widgets in display order. The three update calls come last because they need
// the pointers assigned here; they fill in the parts that change, so chosen tags and uploaded
// images reappear when the form is built again.
void CreatorApplicationPage::fillForm(QVBoxLayout *list, bool rejected)
{
    auto *hero = new MineSectionCard;
    hero->addChild(
        label(QStringLiteral("成为UP主，开启你的创作之旅"), OrvatTextStyles::titleLarge));
    hero->addChild(label(QStringLiteral("让你的灵感被更多人看见，收获专属权益与创作奖励"),
                         OrvatTextStyles::bodySmall));
    list->addWidget(hero);
    if (rejected)
        list->addWidget(statusCard(*m_application));

    list->addWidget(fieldTitle(QStringLiteral("专属UP主特权")));
    auto *benefits = new QWidget;
    auto *grid = new QGridLayout(benefits);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    grid->addWidget(benefitCard("专属主页", "多维度展示作品"), 0, 0);
    grid->addWidget(benefitCard("粉丝社群", "一键直达核心人群"), 0, 1);
    grid->addWidget(benefitCard("动态推荐", "获得更多曝光权重"), 1, 0);
    grid->addWidget(benefitCard("黄V标识", "彰显创作者身份"), 1, 1);
    list->addWidget(benefits);

    list->addWidget(fieldTitle(QStringLiteral("主营行业标签")));
    m_interestBox = new QWidget;
    auto *interestColumn = new QVBoxLayout(m_interestBox);
    interestColumn->setContentsMargins(0, 0, 0, 0);
    interestColumn->setSpacing(8);
    auto *chips = new QWidget;
    m_interestChips = new WrapLayout(8, 8, chips);
    interestColumn->addWidget(chips);
    m_interestProgress = new OrvatImageSpinner(OrvatColors::brand, 18);
    m_interestProgress->setAccessibleName(QStringLiteral("标签加载中"));
    interestColumn->addWidget(m_interestProgress, 0, Qt::AlignLeft);
    m_interestButton = outlined(QString());
    m_interestButton->setObjectName(QStringLiteral("creator-application-interests"));
    interestColumn->addWidget(m_interestButton);
    connect(m_interestButton, &QPushButton::clicked, this,
            &CreatorApplicationPage::chooseInterests);
    list->addWidget(m_interestBox);

    list->addWidget(fieldTitle(QStringLiteral("创作简介")));
    m_intro = new QPlainTextEdit;
    m_intro->setObjectName(QStringLiteral("creator-application-intro"));
    m_intro->setPlaceholderText(QStringLiteral("介绍一下你的创作方向和特色…"));
    m_intro->setAccessibleName(QStringLiteral("创作简介"));
    // Room for five to seven lines plus 16 pixels: a line spacing of 20 gives a height between 116
    // and 156.
    const int line = m_intro->fontMetrics().lineSpacing();
    m_intro->setMinimumHeight(line * 5 + 16);
    m_intro->setMaximumHeight(line * 7 + 16);
    m_intro->setTabChangesFocus(true);
    list->addWidget(m_intro);
    m_counter = label(QString(), OrvatTextStyles::bodySmall);
    m_counter->setAlignment(Qt::AlignRight);
    list->addWidget(m_counter);
    // Sizes count UTF-16 units, as QString::size does, so an emoji outside the basic plane adds 2
    // to the counter. With a limit of N, a paste that leaves the cursor at N + 3 ends with it at
    // N; a cursor earlier in the text keeps its place.
    connect(m_intro, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_intro->toPlainText();
        if (text.size() > kMaxCreatorApplicationIntro) {
            // Keep the cursor where typing was; only the overflow goes.
            QTextCursor cursor = m_intro->textCursor();
            const int position = std::min<int>(cursor.position(), kMaxCreatorApplicationIntro);
            text.truncate(kMaxCreatorApplicationIntro);
            // Without the blocker, setPlainText would call this handler again from inside itself.
            // Replacing the text also resets the cursor, which is why a new one is fetched and
            // moved back afterwards.
            const QSignalBlocker block(m_intro);
            m_intro->setPlainText(text);
            cursor = m_intro->textCursor();
            cursor.setPosition(position);
            m_intro->setTextCursor(cursor);
        }
        m_counter->setText(
            QStringLiteral("%1/%2").arg(text.size()).arg(kMaxCreatorApplicationIntro));
    });

    list->addWidget(fieldTitle(QStringLiteral("代表作上传（选填）")));
    list->addWidget(
        label(QStringLiteral("最多上传 6 张图片，每张不超过 10 MB"), OrvatTextStyles::bodySmall));
    m_portfolioBox = new QWidget;
    m_portfolioLayout = new WrapLayout(10, 10, m_portfolioBox);
    list->addWidget(m_portfolioBox);

    auto *rules = new QPushButton(QStringLiteral("阅读认证规则与要求"));
    rules->setObjectName(QStringLiteral("creator-application-rules-button"));
    OrvatTheme::applyButtonVariant(rules, OrvatButtonVariant::Text);
    connect(rules, &QPushButton::clicked, this,
            [this] { spawn(showRules(QPointer<QWidget>(this)), kTag + QStringLiteral(".rules")); });
    list->addWidget(rules, 0, Qt::AlignLeft);

    auto *submitRow = new QWidget;
    auto *submitLayout = new QVBoxLayout(submitRow);
    submitLayout->setContentsMargins(0, 0, 0, 0);
    m_submit = new QPushButton(QStringLiteral("提交申请"));
    m_submit->setObjectName(QStringLiteral("creator-application-submit"));
    OrvatTheme::applyButtonVariant(m_submit, OrvatButtonVariant::Filled);
    submitLayout->addWidget(m_submit);
    m_submitSpinner = new OrvatImageSpinner(OrvatColors::brand, 20);
    m_submitSpinner->setAccessibleName(QStringLiteral("提交中"));
    submitLayout->addWidget(m_submitSpinner, 0, Qt::AlignHCenter);
    connect(m_submit, &QPushButton::clicked, this, &CreatorApplicationPage::submit);
    list->addWidget(submitRow);

    updateInterests();
    updatePortfolio();
    updateSubmit();
}

// Redraws the tag section from the catalogue and m_interests. While the catalogue loads, the
// spinner shows and the button is hidden; after a failure the button offers a retry; with a
// catalogue the chips appear and the button opens the sheet. rebuild calls this whatever view is
// up, hence the early return when there is no form.
void CreatorApplicationPage::updateInterests()
{
    if (!m_interestBox)
        return;
    const AsyncValue<QList<InterestCategory>> catalogue = read(interestCategoriesProvider);
    while (QLayoutItem *item = m_interestChips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<InterestCategory> *categories = catalogue.valueOrNull();
    m_interestProgress->setVisible(!categories && catalogue.isLoading());
    if (!categories) {
        const bool failed = catalogue.hasError();
        m_interestButton->setVisible(failed);
        m_interestButton->setText(QStringLiteral("标签加载失败，点击重试"));
        return;
    }
    // Chips in catalogue order, whatever order they were chosen in.
    for (const InterestCategory &category : *categories) {
        for (const InterestOption &interest : category.interests) {
            // An id the catalogue does not list gets no chip, yet it stays in m_interests and
            // counts in the button text: ids b, a and x with only a and b listed give the chips a
            // and b and the count 3/3.
            if (!m_interests.contains(interest.id))
                continue;
            QLabel *chip = label(interest.name, OrvatTextStyle{13, 500, OrvatColors::brand});
            chip->setObjectName(QStringLiteral("creator-application-chip"));
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px;"
                                               " padding: 4px 10px; }")
                                    .arg(OrvatColors::brandTint.name()));
            m_interestChips->addWidget(chip);
        }
    }
    m_interestButton->setVisible(true);
    m_interestButton->setText(m_interests.isEmpty()
                                  ? QStringLiteral("选择标签（1～3个）")
                                  : QStringLiteral("修改标签（%1/3）").arg(m_interests.size()));
}

// The button has two uses, matching its label in updateInterests. Without a catalogue, a failed
// load is invalidated so that it is fetched again, and a running one is left alone. The sheet
// opens only when the catalogue has a value, which choosingInterests relies on when it calls
// value().
void CreatorApplicationPage::chooseInterests()
{
    const AsyncValue<QList<InterestCategory>> catalogue = read(interestCategoriesProvider);
    if (!catalogue.valueOrNull()) {
        if (catalogue.hasError())
            container().invalidate(interestCategoriesProvider);
        return;
    }
    spawn(choosingInterests(QPointer<CreatorApplicationPage>(this)),
          kTag + QStringLiteral(".interests"));
}

QCoro::Task<> CreatorApplicationPage::choosingInterests(QPointer<CreatorApplicationPage> self)
{
    const QList<InterestCategory> categories = self->read(interestCategoriesProvider).value();
    const QStringList chosen = self->m_interests;
    auto asking = showInterestMultiSelectSheet(self, categories, chosen);
    const std::optional<QStringList> picked = co_await std::move(asking);
    // An empty optional keeps the earlier choice, whereas an empty list replaces it.
    if (!self || !picked)
        co_return;
    self->m_interests = *picked;
    self->updateInterests();
}

// Recreates all thumbnails from m_portfolio, which keeps the index captured by each remove button
// in step with the list: once image 0 is gone, the former image 1 is drawn anew with a button that
// captures 0.
void CreatorApplicationPage::updatePortfolio()
{
    if (!m_portfolioLayout)
        return;
    while (QLayoutItem *item = m_portfolioLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_portfolio.size(); ++i) {
        auto *thumb = new OrvatLabel;
        thumb->setObjectName(QStringLiteral("creator-application-thumbnail"));
        thumb->setFixedSize(kThumb, kThumb);
        thumb->setAccessibleName(QStringLiteral("代表作 %1").arg(i + 1));
        QPixmap pixmap;
        pixmap.loadFromData(m_portfolio[i].bytes);
        thumb->setPixmap(pixmap.scaled(QSize(kThumb, kThumb) * thumb->devicePixelRatioF(),
                                       Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        thumb->setScaledContents(true);
        auto *remove = new ThumbnailRemoveButton(QStringLiteral("删除代表作 %1").arg(i + 1), thumb);
        // Top right corner with a gap of 2 pixels: a button 20 wide lands at x = 72 - 20 - 2 = 50.
        remove->move(kThumb - remove->sizeHint().width() - 2, 2);
        connect(remove, &QAbstractButton::clicked, this, [this, i] { removeImage(i); });
        m_portfolioLayout->addWidget(thumb);
    }
    m_addTile = nullptr;
    if (m_portfolio.size() < kMaxCreatorPortfolioImages) {
        m_addTile = new QPushButton(QStringLiteral("+"));
        m_addTile->setObjectName(QStringLiteral("creator-application-add-image"));
        m_addTile->setAccessibleName(QStringLiteral("添加代表作"));
        m_addTile->setFixedSize(kThumb, kThumb);
        m_addTile->setFont(orvatFont(24, 400));
        m_addTile->setCursor(Qt::PointingHandCursor);
        m_addTile->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2;"
                           " border: 1px dashed %1; border-radius: 10px; }")
                .arg(OrvatColors::secondaryText.name(), OrvatColors::surface.name()));
        connect(m_addTile, &QPushButton::clicked, this, &CreatorApplicationPage::addImages);
        m_portfolioLayout->addWidget(m_addTile);
    }
}

// Refuses while an upload or a submission runs: uploadingImages worked out its free slots at the
// start, and a submission has already taken its list of ids.
void CreatorApplicationPage::removeImage(int index)
{
    if (index < 0 || index >= m_portfolio.size() || m_uploading || m_submitting)
        return;
    m_portfolio.removeAt(index);
    updatePortfolio();
}

// Starts one upload run at a time. The flag is set before the call because the coroutine runs at
// once up to its first suspension, and its finish step must be the last to write the flag.
void CreatorApplicationPage::addImages()
{
    if (m_uploading || m_submitting || m_portfolio.size() >= kMaxCreatorPortfolioImages)
        return;
    m_uploading = true;
    updateSubmit();
    spawn(uploadingImages(QPointer<CreatorApplicationPage>(this)),
          kTag + QStringLiteral(".portfolio"));
}

// Picks images, then uploads them one after another, each thumbnail appearing as soon as its asset
// id arrives. While the page lives, each way out goes through finish; without it m_uploading would
// stay set and block adding, removing and submitting. The shared_ptr copies keep picker and
// repository alive if the page closes in the meantime.
QCoro::Task<> CreatorApplicationPage::uploadingImages(QPointer<CreatorApplicationPage> self)
{
    const auto finish = [](const QPointer<CreatorApplicationPage> &page) {
        if (!page)
            return;
        page->m_uploading = false;
        page->updatePortfolio();
        page->updateSubmit();
    };
    // Stays right across the awaits, because additions and removals are refused while m_uploading
    // is set. With a limit of 6 and 4 images present it is 2.
    const int remaining = kMaxCreatorPortfolioImages - int(self->m_portfolio.size());
    const std::shared_ptr<ImagePicker> picker = self->container().read(imagePickerProvider);
    const std::shared_ptr<MineAccountRepository> repository =
        self->container().read(mineAccountRepositoryProvider);
    QList<PickedImage> picked;
    try {
        ImagePickRequest request;
        request.maxSize = QSize(kPortfolioBound, kPortfolioBound);
        request.quality = kPortfolioQuality;
        auto picking = picker->pickImages(request, remaining);
        picked = co_await std::move(picking);
    } catch (...) {
        if (self)
            self->toast(QStringLiteral("作品上传失败，请稍后重试"));
        finish(self);
        co_return;
    }
    int taken = 0;
    for (const PickedImage &image : picked) {
        if (!self || taken >= remaining)
            break;
        // A file of exactly the limit passes. A skipped file does not count as taken: with 2 free
        // slots and picks of 12, 3 and 4 MB, the first is reported and the other two are uploaded.
        if (image.bytes.size() > kMaxCreatorPortfolioBytes) {
            const QString name = image.pickedName.isEmpty() ? image.name : image.pickedName;
            self->toast(name.section(QLatin1Char('/'), -1) + QStringLiteral(" 超过 10 MB，已跳过"));
            continue;
        }
        ++taken;
        try {
            auto uploading =
                repository->prepareImageAsset(image.bytes, image.name, mimeTypeOf(image));
            const QString assetId = co_await std::move(uploading);
            if (!self)
                co_return;
            self->m_portfolio.append({assetId, image.bytes});
            self->updatePortfolio();
        } catch (...) {
            if (self)
                self->toast(errorText(std::current_exception(),
                                      QStringLiteral("作品上传失败，请稍后重试")));
            // The first failed upload ends the run; images uploaded before it stay in the
            // portfolio, and later picks are not tried.
            break;
        }
    }
    finish(self);
}

CreatorApplicationForm CreatorApplicationPage::currentForm() const
{
    return {m_interests, m_intro ? m_intro->toPlainText() : QString(), portfolioAssetIds()};
}

// Reports a form error before any state changes. The form goes on by value and the key is fixed
// here, so both belong to the same snapshot, whatever happens to the page during the request.
void CreatorApplicationPage::submit()
{
    if (m_submitting || m_uploading || m_shown != Shown::form)
        return;
    const CreatorApplicationForm form = currentForm();
    if (const std::optional<QString> error = creatorApplicationFormError(form)) {
        toast(*error);
        return;
    }
    m_submitting = true;
    updateSubmit();
    spawn(submitting(QPointer<CreatorApplicationPage>(this), form, m_key.keyFor(form)),
          kTag + QStringLiteral(".submit"));
}

// Files the form and then settles the page. On success the new record goes to the view model,
// which is refreshed, and reload fetches the application anew and builds the view from it. On
// failure the form keeps what was entered and m_key is left as it is for the next try.
QCoro::Task<> CreatorApplicationPage::submitting(QPointer<CreatorApplicationPage> self,
                                                 CreatorApplicationForm form, QString key)
{
    ProviderContainer *container = &self->container();
    const std::shared_ptr<MineRepository> repository = container->read(mineRepositoryProvider);
    try {
        // Only the copy that is sent gets trimmed; the key was derived from the intro as typed.
        auto sending = repository->createCreatorApplication(
            key, form.interestIds, form.intro.trimmed(), form.portfolioAssetIds);
        MineCreatorApplication filed = co_await std::move(sending);
        if (!self)
            co_return;
        self->m_key.forget();
        MineViewModel &mine = container->read(mineViewModelProvider.notifier());
        mine.applyCreatorApplication(filed);
        spawn(mine.refresh(true), kTag + QStringLiteral(".refresh"));
        self->m_submitting = false;
        self->toast(QStringLiteral("申请已提交，等待平台审核"));
        self->reload();
    } catch (...) {
        if (!self)
            co_return;
        self->m_submitting = false;
        self->updateSubmit();
        self->toast(errorText(std::current_exception(), QStringLiteral("提交失败，请稍后重试")));
    }
}

// Maps the two flags to three looks: idle shows an enabled button, uploading a disabled one,
// submitting only the spinner. The early return covers an upload that ends after the form is gone.
void CreatorApplicationPage::updateSubmit()
{
    if (!m_submit)
        return;
    m_submit->setVisible(!m_submitting);
    m_submit->setEnabled(!m_uploading);
    m_submitSpinner->setVisible(m_submitting);
}

void CreatorApplicationPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

} // namespace orvat
