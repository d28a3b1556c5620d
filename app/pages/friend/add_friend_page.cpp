/*
 * Builds the page that finds users by a typed keyword and lists recommended friends below. Search
 * text passes through submitText, which checks it, stores it in m_keyword and lets followSearch
 * subscribe to the provider for that keyword. Recommendations are subscribed once, in the
 * constructor. Changes on either side end in showSection, which turns an async state into tiles, a
 * status line and a retry button. m_keyword is the shared link: an empty one means no search is
 * active and the results are hidden.
 */
#include "add_friend_page.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/friend_candidate_tile.h"
#include "app/components/friend/friend_request_dialog.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/services/friend/friend_contact_service.h"
#include "app/viewmodels/friend/friend_candidate_actions.h"
#include "app/viewmodels/friend/friend_request_providers.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>

namespace orvat {

namespace {

using CandidatePage = CursorPage<FriendCandidate>;

// Rethrows the stored exception to learn its type, so the pointer must hold one. The service's own
// message is used for business and unauthorized errors with a code other than 0 and a text that is
// not blank. A business error without a code counts as 0 and gets the general text.
QString loadFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const bool service =
            e.code().value_or(0) != 0 &&
            (e.type() == ApiExceptionType::business || e.type() == ApiExceptionType::unauthorized);
        if (service && !e.message().trimmed().isEmpty())
            return e.message();
    } catch (...) {
        // Not a service answer: the general text below stands.
    }
    return QStringLiteral("加载失败，请稍后重试");
}

// The guarded pointer is taken by value, so the coroutine holds its own copy while it waits for
// the navigation.
QCoro::Task<> openContacts(QPointer<QWidget> context)
{
    co_await GuardedNavigation::pushGuarded(context, AppRoutes::contactFriends);
}

} // namespace

// Returns either a keyword or an error, never both. Surrounding spaces are dropped before the
// checks, so "  alice  " is searched as "alice" and a text of spaces counts as empty. A keyword of
// exactly the maximum length passes.
FriendSearchSubmission checkFriendSearchText(const QString &text)
{
    const QString keyword = text.trimmed();
    if (keyword.isEmpty())
        return {{}, QStringLiteral("请输入 Sorv 号或手机号")};
    // The input field already caps its text at this length, but a keyword handed to the
    // constructor reaches submitText uncut, so the limit is checked here too.
    if (keyword.size() > kFriendSearchKeywordMaxLength)
        return {{}, QStringLiteral("搜索内容最多 64 字")};
    return {keyword, {}};
}

// The widgets of one titled block, and the data its tiles were built from. The search results and
// the recommendations each have one, which lets showSection serve both.
struct AddFriendPage::Section
{
    QWidget *box = nullptr;
    QVBoxLayout *tiles = nullptr;
    QLabel *status = nullptr;
    QPushButton *retry = nullptr;
    // The candidates the current tiles stand for. No value means the next showSection must rebuild
    // them, which differs from an empty list that has already been shown.
    std::optional<QList<FriendCandidate>> shown;
    QList<FriendCandidateTile *> tileWidgets;
};

AddFriendPage::AddFriendPage(ProviderContainer &container, QString keyword, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_actions(new FriendCandidateActions(container, false, this))
    , m_field(new OrvatInputField(
          orvatInputDecoration(QStringLiteral("输入Sorv号/手机号"), {}, OrvatInputKind::Search)))
    , m_clear(new QPushButton(QStringLiteral("清除")))
    , m_submit(new QPushButton(QStringLiteral("搜索")))
    , m_results(std::make_unique<Section>())
    , m_recommendations(std::make_unique<Section>())
{
    setObjectName(QStringLiteral("add_friend_page"));
    QPointer<QWidget> self(this);
    // The bound function keeps its own copy of the guarded pointer, which turns null when the page
    // is destroyed.
    m_actions->setRequestDialog(std::bind(askFriendRequestMessage, self, std::placeholders::_1));
    connect(m_actions, &FriendCandidateActions::notice, this,
            [this](const QString &text) { OrvatToast::show(this, text); });

    QLineEdit *edit = m_field->lineEdit();
    edit->setObjectName(QStringLiteral("add_friend_search_input"));
    edit->setMaxLength(kFriendSearchKeywordMaxLength);
    m_submit->setObjectName(QStringLiteral("add_friend_search_submit"));
    m_clear->setObjectName(QStringLiteral("add_friend_search_clear"));
    m_clear->setAccessibleName(QStringLiteral("清除"));
    OrvatTheme::applyButtonVariant(m_submit, OrvatButtonVariant::Filled);
    OrvatTheme::applyButtonVariant(m_clear, OrvatButtonVariant::Text);
    m_clear->hide();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QWidget(body);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 8);
    searchLayout->setSpacing(8);
    searchLayout->addWidget(m_field, 1);
    searchLayout->addWidget(m_clear, 0, Qt::AlignVCenter);
    searchLayout->addWidget(m_submit, 0, Qt::AlignVCenter);
    column->addWidget(searchRow);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("add_friend_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 16);
    sections->setSpacing(8);
    // Creates the widgets of one section and appends it to the column, so the order of the calls
    // is the order on screen. The tiles get a layout of their own, so they can be replaced while
    // heading, status and retry button keep their places.
    const auto makeSection = [this, content, sections](Section &section, const QString &title,
                                                       const QString &name) {
        section.box = new QWidget(content);
        section.box->setObjectName(name);
        auto *layout = new QVBoxLayout(section.box);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(0);
        auto *heading =
            orvatTextLabel(title, OrvatTextStyles::bodySmall.withWeight(600), section.box);
        heading->setContentsMargins(16, 0, 16, 4);
        layout->addWidget(heading);
        section.tiles = new QVBoxLayout;
        section.tiles->setSpacing(0);
        layout->addLayout(section.tiles);
        section.status = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, section.box);
        section.status->setObjectName(name + QStringLiteral("_status"));
        section.status->setContentsMargins(16, 12, 16, 4);
        layout->addWidget(section.status);
        section.retry = new QPushButton(QStringLiteral("重新加载"), section.box);
        section.retry->setObjectName(name + QStringLiteral("_retry"));
        OrvatTheme::applyButtonVariant(section.retry, OrvatButtonVariant::Outlined);
        section.retry->hide();
        auto *retryRow = new QHBoxLayout;
        retryRow->setContentsMargins(16, 4, 16, 4);
        retryRow->addWidget(section.retry);
        retryRow->addStretch(1);
        layout->addLayout(retryRow);
        // Both retry buttons run the page-wide reload, so retrying one section also refreshes the
        // other when a search is active.
        connect(section.retry, &QPushButton::clicked, this, &AddFriendPage::reload);
        sections->addWidget(section.box);
    };
    makeSection(*m_results, QStringLiteral("搜索结果"), QStringLiteral("add_friend_results"));
    // Only where the platform can read an address book.
    if (container.read(friendContactMatchingAvailableProvider)) {
        MineSettingRowOptions entry;
        entry.onTap = [this] {
            spawn(openContacts(QPointer<QWidget>(this)), QStringLiteral("friend.contacts_entry"));
        };
        auto *row = new MineSettingRow(QStringLiteral("从通讯录添加"), std::move(entry), content);
        row->setObjectName(QStringLiteral("friend_contacts_entry"));
        sections->addWidget(row);
    }
    makeSection(*m_recommendations, QStringLiteral("推荐好友"),
                QStringLiteral("add_friend_recommendations"));
    // The results stay hidden until followSearch runs with a keyword.
    m_results->box->hide();
    sections->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("添加好友"), body, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Runs for typed and programmatic changes alike, so the clear button follows the text, and an
    // error about the previous text goes away with the first edit.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        m_field->setErrorText({});
    });
    connect(edit, &QLineEdit::returnPressed, this, &AddFriendPage::submit);
    connect(m_submit, &QPushButton::clicked, this, &AddFriendPage::submit);
    connect(m_clear, &QPushButton::clicked, this, &AddFriendPage::clear);
    auto *refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits F5 to when this page or one of its children has the focus.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, &AddFriendPage::reload);

    // Value and error callbacks ignore their argument and read the provider again, so both
    // outcomes are drawn from the complete state, including a loading flag or an older page. This
    // is set up after the sections exist because the callbacks write into their widgets.
    m_recommendationSubscription = m_container.listen(
        friendRecommendationsProvider,
        [this](const AsyncValue<CandidatePage> &) {
            showSection(*m_recommendations, m_container.read(friendRecommendationsProvider),
                        QStringLiteral("暂时没有好友推荐"));
        },
        [this](std::exception_ptr) {
            showSection(*m_recommendations, m_container.read(friendRecommendationsProvider),
                        QStringLiteral("暂时没有好友推荐"));
        });
    // Draws the current state without waiting for a change to be reported.
    showSection(*m_recommendations, m_container.read(friendRecommendationsProvider),
                QStringLiteral("暂时没有好友推荐"));

    // A blank keyword is skipped, so the page opens without the error an empty search would raise.
    // Otherwise setText fills the field and shows the clear button, but it does not trigger
    // returnPressed, so the search is started explicitly.
    const QString handed = keyword.trimmed();
    if (!handed.isEmpty()) {
        edit->setText(handed);
        submitText(handed);
    }
}

AddFriendPage::~AddFriendPage() = default;

QLineEdit *AddFriendPage::searchEdit() const
{
    return m_field->lineEdit();
}

QString AddFriendPage::errorText() const
{
    return m_field->errorText();
}

QList<FriendCandidateTile *> AddFriendPage::resultTiles() const
{
    return m_results->tileWidgets;
}

QList<FriendCandidateTile *> AddFriendPage::recommendationTiles() const
{
    return m_recommendations->tileWidgets;
}

QString AddFriendPage::resultsStatus() const
{
    // isVisibleTo ignores whether the page itself is on screen yet, but still gives false when the
    // label or the section's box is hidden. A hidden status reads as empty.
    return m_results->status->isVisibleTo(this) ? m_results->status->text() : QString();
}

QString AddFriendPage::recommendationsStatus() const
{
    return m_recommendations->status->isVisibleTo(this) ? m_recommendations->status->text()
                                                        : QString();
}

void AddFriendPage::submit()
{
    submitText(m_field->lineEdit()->text());
}

// A rejected text just sets the field's error; m_keyword and the results on show stay as they
// were.
void AddFriendPage::submitText(const QString &text)
{
    const FriendSearchSubmission submission = checkFriendSearchText(text);
    if (!submission.error.isEmpty()) {
        m_field->setErrorText(submission.error);
        return;
    }
    m_field->lineEdit()->clearFocus();
    // Searching the same keyword again refetches it under the existing subscription. The checked
    // keyword is never empty, so this cannot match after clear().
    if (submission.keyword == m_keyword) {
        m_container.invalidate(friendCandidateSearchProvider(m_keyword));
        return;
    }
    m_keyword = submission.keyword;
    followSearch();
}

void AddFriendPage::clear()
{
    // Clearing a filled field also emits textChanged, which hides the clear button and resets the
    // error. m_keyword must be emptied before followSearch, which reads it to decide whether to
    // hide the results.
    m_field->lineEdit()->clear();
    m_keyword.clear();
    followSearch();
}

// Marks the recommendations, and the active search if there is one, as out of date. The
// subscriptions stay in place and bring the new states to showSection.
void AddFriendPage::reload()
{
    m_container.invalidate(friendRecommendationsProvider);
    if (!m_keyword.isEmpty())
        m_container.invalidate(friendCandidateSearchProvider(m_keyword));
}

// Moves the results section over to the current m_keyword. The old subscription is dropped first,
// and the record of shown candidates is reset so that the first draw for the new keyword rebuilds
// the tiles, even if both lists are equal.
void AddFriendPage::followSearch()
{
    m_searchSubscription = {};
    m_results->shown.reset();
    if (m_keyword.isEmpty()) {
        m_results->box->hide();
        return;
    }
    m_results->box->show();
    const auto provider = friendCandidateSearchProvider(m_keyword);
    const auto show = [this](const QString &keyword) {
        // The callbacks carry the keyword they were made for. If "ann" is followed by "bob", a
        // late report for "ann" is ignored here and cannot overwrite the results for "bob".
        if (keyword != m_keyword)
            return;
        showSection(*m_results, m_container.read(friendCandidateSearchProvider(keyword)),
                    QStringLiteral("未找到该用户，请确认 Sorv 号或手机号"));
    };
    const QString keyword = m_keyword;
    m_searchSubscription = m_container.listen(
        provider, [show, keyword](const AsyncValue<CandidatePage> &) { show(keyword); },
        [show, keyword](std::exception_ptr) { show(keyword); });
    // Shows the new keyword's present state right away, which is the loading text if no page has
    // arrived.
    show(keyword);
}

// Draws one async state into a section. It ends in one of four ways: failure text with retry
// button, loading text, the given empty text, or tiles with no status line.
void AddFriendPage::showSection(Section &section, const AsyncValue<CandidatePage> &state,
                                const QString &emptyText)
{
    const CandidatePage *page = state.valueOrNull();
    // While a reload runs after an error and an older page is still held, that page stays up and
    // no error is shown. An error without a page counts as failed even during loading.
    const bool failed = state.hasError() && !(state.isLoading() && page);
    QList<FriendCandidate> items = page && !failed ? page->items : QList<FriendCandidate>();
    // Tiles are rebuilt just when the candidates differ, so a state that merely starts loading
    // over the same page leaves the existing widgets alone.
    if (!section.shown || *section.shown != items) {
        // Deleting a tile also takes it out of the tiles layout, so just the list of pointers has
        // to be cleared afterwards.
        for (FriendCandidateTile *tile : std::as_const(section.tileWidgets))
            delete tile;
        section.tileWidgets.clear();
        for (const FriendCandidate &candidate : std::as_const(items)) {
            auto *tile = new FriendCandidateTile(candidate, m_actions, QString(), section.box);
            section.tiles->addWidget(tile);
            section.tileWidgets.append(tile);
        }
        section.shown = items;
    }
    QString status;
    // Failure is tested first because items is empty then too, and the user would otherwise read
    // that nothing was found. A missing page comes next, as it means still loading and not an
    // empty answer.
    if (failed)
        status = loadFailureText(state.error());
    else if (!page)
        status = QStringLiteral("加载中…");
    else if (items.isEmpty())
        status = emptyText;
    section.status->setText(status);
    section.status->setVisible(!status.isEmpty());
    section.retry->setVisible(failed);
}

} // namespace orvat
