/*
 * Runs two bottom sheets as coroutines that answer with the edited value, or nullopt when closed
 * without one: one picks and orders pinned works, the other takes social link texts. In the works
 * sheet m_selection is the single source; the editor on top and the check marks below both follow
 * it. Candidates come page by page: loadMore() spawns loadPage(), which appends to m_candidates
 * and calls update() to extend the model. Model rows must mirror m_candidates by index, with the
 * footer row after them, because toggle() and updateChecks() find the post by row number.
 */
#include "pinned_works_sheet.h"

#include "app/api/post/feed_repository.h"
#include "app/components/common/bars/orvat_divider.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/creator_homepage_edit/featured_works_editor.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_edit_rules.h"
#include "framework/async/spawn.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Marks the footer row. Candidate rows never set this role, so toBool() on their missing value
// reads false.
constexpr int kFooterRole = Qt::UserRole + 1;

// Second line of a candidate row, with the counts in full digits; the editor above takes its line
// from creatorWorkStatsLine instead.
QString plainStats(const FeedPost &post)
{
    return QStringLiteral("浏览 %1 · 点赞 %2").arg(post.viewCount).arg(post.likeCount);
}

} // namespace

PinnedWorksSheet::PinnedWorksSheet(std::shared_ptr<FeedRepository> repository,
                                   QList<CreatorFeaturedWork> selection, QWidget *parent)
    : QWidget(parent)
    , m_repository(std::move(repository))
    , m_selection(std::move(selection))
    , m_editor(new FeaturedWorksEditor(QStringLiteral("移除置顶作品"),
                                       [](const CreatorFeaturedWork &work) {
                                           return creatorWorkStatsLine(work.viewCount,
                                                                       work.likeCount);
                                       }))
    , m_list(new QListView)
    , m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("pinned-works-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(
        orvatTextLabel(QStringLiteral("置顶作品（最多3篇）"), OrvatTextStyles::titleLarge), 1);
    auto *finish = new QPushButton(QStringLiteral("完成"));
    finish->setObjectName(QStringLiteral("pinned-works-done"));
    OrvatTheme::applyButtonVariant(finish, OrvatButtonVariant::Text);
    connect(finish, &QPushButton::clicked, this, [this] { emit done(m_selection); });
    head->addWidget(finish);
    column->addLayout(head);
    column->addWidget(m_editor);
    // Reordering leaves the chosen ids the same, so the check marks need no redraw here, while
    // removal below must also untick its row.
    connect(m_editor, &FeaturedWorksEditor::moveRequested, this, [this](int from, int to) {
        if (moveWithin(m_selection, from, to))
            m_editor->setWorks(m_selection);
    });
    connect(m_editor, &FeaturedWorksEditor::removeRequested, this, [this](qint64 postId) {
        m_selection.removeIf([postId](const CreatorFeaturedWork &w) { return w.postId == postId; });
        m_editor->setWorks(m_selection);
        updateChecks();
    });
    m_editor->setWorks(m_selection);
    column->addWidget(new OrvatDivider);

    m_list->setObjectName(QStringLiteral("pinned-works-candidates"));
    m_list->setAccessibleName(QStringLiteral("已发布的作品"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(2);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { toggle(index.row()); });
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { toggle(index.row()); });
    column->addWidget(m_list, 1);
    // Stays last: loadMore() calls update() at once, which writes the loading footer into m_model
    // and reads m_selection for the checks.
    loadMore();
}

QString PinnedWorksSheet::footerText() const
{
    const int last = m_model->rowCount() - 1;
    if (last < 0 || !m_model->item(last)->data(kFooterRole).toBool())
        return {};
    return m_model->item(last)->text();
}

// One request runs at a time, and paging ends once a loaded page reports no more. m_loadedOnce
// lets a failed first page be retried. m_failed is cleared before update(), so the footer turns
// from the error text to the loading text.
void PinnedWorksSheet::loadMore()
{
    if (m_loading || (m_loadedOnce && !m_hasMore))
        return;
    m_loading = true;
    m_failed = false;
    update();
    spawn(loadPage(QPointer<PinnedWorksSheet>(this), m_repository, m_cursor),
          QStringLiteral("creator.pinned_works.load"));
}

// Static, with its arguments by value, so the coroutine never touches a sheet that was closed
// during the fetch: self is tested after the wait, on both the success and the failure path.
QCoro::Task<> PinnedWorksSheet::loadPage(QPointer<PinnedWorksSheet> self,
                                         std::shared_ptr<FeedRepository> repository,
                                         std::optional<QString> cursor)
{
    try {
        auto fetching = repository->fetchMyPosts(cursor, QStringLiteral("creator"));
        const CursorPage<FeedPost> page = co_await std::move(fetching);
        if (!self)
            co_return;
        for (const FeedPost &post : page.items) {
            // m_listed drops posts that a later page repeats, which would otherwise give two rows
            // for one id. A page may thus add no rows at all, and the footer still leads on to the
            // next.
            if (post.postType != QLatin1String("creator") || self->m_listed.contains(post.id))
                continue;
            self->m_listed.insert(post.id);
            self->m_candidates.append(post);
        }
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        self->m_cursor = next.isEmpty() ? std::nullopt : std::optional<QString>(next);
        // Without a usable cursor the next request would start from the first page again, so a
        // blank one ends paging even when the page claims more.
        self->m_hasMore = page.hasMore && !next.isEmpty();
        self->m_loadedOnce = true;
        self->m_loading = false;
        self->update();
    } catch (...) {
        if (!self)
            co_return;
        // m_cursor and m_hasMore keep their values, so a tap on the footer asks for the same page
        // again.
        self->m_loading = false;
        self->m_failed = true;
        self->update();
    }
}

// Takes the footer off, appends rows for new candidates only, then puts a fitting footer back.
// With 20 posts listed and 15 more loaded, the footer leaves row 20, the posts fill rows 20 to 34
// and the footer returns at row 35. Appending before removing it would shift every later row
// against m_candidates.
void PinnedWorksSheet::update()
{
    m_updating = true;
    const int last = m_model->rowCount() - 1;
    if (last >= 0 && m_model->item(last)->data(kFooterRole).toBool())
        m_model->removeRow(last);
    for (int row = m_model->rowCount(); row < m_candidates.size(); ++row) {
        const FeedPost &post = m_candidates[row];
        auto *item =
            new QStandardItem(creatorWorkTitle(post) + QLatin1Char('\n') + plainStats(post));
        item->setData(creatorWorkTitle(post), Qt::AccessibleTextRole);
        // The row decides, as a click does: the view must not tick it by itself.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Having this role set is what gives the row a check box; updateChecks() below sets its
        // real state.
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_model->appendRow(item);
    }
    // Loading outranks failure, and failure outranks more pages. When none holds, the list ends
    // without a footer.
    QString footer;
    if (m_loading)
        footer = QStringLiteral("加载中…");
    else if (m_failed)
        footer = QStringLiteral("加载失败，点击重试");
    else if (m_hasMore)
        footer = QStringLiteral("加载更多");
    if (!footer.isEmpty()) {
        auto *item = new QStandardItem(footer);
        item->setData(true, kFooterRole);
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(OrvatColors::brand);
        m_model->appendRow(item);
    }
    m_updating = false;
    updateChecks();
}

// Recomputes each candidate's mark from m_selection. Selected works whose posts are not loaded yet
// have no row here and get their mark once their page arrives.
void PinnedWorksSheet::updateChecks()
{
    const QList<qint64> chosen = creatorFeaturedPostIds(m_selection);
    for (int row = 0; row < m_candidates.size(); ++row) {
        if (QStandardItem *item = m_model->item(row))
            item->setCheckState(chosen.contains(m_candidates[row].id) ? Qt::Checked
                                                                      : Qt::Unchecked);
    }
}

void PinnedWorksSheet::toggle(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (m_model->item(row)->data(kFooterRole).toBool()) {
        if (!m_loading)
            loadMore();
        return;
    }
    if (row >= m_candidates.size())
        return;
    const FeedPost &post = m_candidates[row];
    // Removal is tested before the limit, so a full selection can still be reduced by tapping a
    // checked row.
    if (creatorFeaturedPostIds(m_selection).contains(post.id)) {
        m_selection.removeIf([&post](const CreatorFeaturedWork &w) { return w.postId == post.id; });
    } else if (m_selection.size() >= kMaxCreatorFeaturedWorks) {
        OrvatToast::show(this, QStringLiteral("最多置顶3篇作品"));
    } else {
        CreatorFeaturedWork work = creatorFeaturedWorkOf(post);
        // A work with a blank title is named by its preview: title "  " and preview " Hello " give
        // "Hello".
        work.title =
            post.title.trimmed().isEmpty() ? post.contentPreview.trimmed() : post.title.trimmed();
        m_selection.append(work);
    }
    m_editor->setWorks(m_selection);
    updateChecks();
}

QCoro::Task<std::optional<QList<CreatorFeaturedWork>>>
editPinnedWorks(QPointer<QWidget> context, std::shared_ptr<FeedRepository> repository,
                QList<CreatorFeaturedWork> selection)
{
    if (!context)
        co_return std::nullopt;
    auto *content = new PinnedWorksSheet(std::move(repository), std::move(selection));
    auto *sheet = new OrvatBottomSheet(content);
    sheet->setMaxHeightFraction(0.85);
    // Keeps the sheet tall while the list is still short: a window 800 high gives the content at
    // least 560.
    if (QWidget *window = context->window())
        content->setMinimumHeight(int(window->height() * 0.7));
    QObject::connect(content, &PinnedWorksSheet::done, sheet,
                     [sheet](const QList<CreatorFeaturedWork> &chosen) { sheet->close(chosen); });
    auto showing = showOrvatBottomSheet(context, sheet);
    const std::any result = co_await std::move(showing);
    // The type must match what the done handler passes to close(). A sheet dismissed otherwise
    // holds no such list, the cast gives null and the caller gets nullopt, which differs from an
    // empty list chosen on purpose.
    if (const auto *chosen = std::any_cast<QList<CreatorFeaturedWork>>(&result))
        co_return *chosen;
    co_return std::nullopt;
}

QCoro::Task<std::optional<SocialLinkTexts>> editSocialLinks(QPointer<QWidget> context,
                                                            SocialLinkTexts current)
{
    if (!context)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("social-links-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(orvatTextLabel(QStringLiteral("社交链接"), OrvatTextStyles::titleLarge), 1);
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("social-links-close"));
    OrvatTheme::applyButtonVariant(close, OrvatButtonVariant::Text);
    head->addWidget(close);
    column->addLayout(head);
    column->addWidget(
        orvatTextLabel(QStringLiteral("填写个人主页链接，留空则不展示。完成后需在编辑页保存。"),
                       OrvatTextStyles::bodySmall));
    struct Field
    {
        const char *name;
        const char *hint;
        const char *key;
        QString value;
    };
    // The order is binding: complete below reads edits[0], edits[1] and edits[2] into the members
    // of SocialLinkTexts in this sequence.
    const Field fields[] = {
        {"小红书", "粘贴小红书个人主页链接", "social-link-xiaohongshu", current.xiaohongshu},
        {"微博", "粘贴微博个人主页链接", "social-link-weibo", current.weibo},
        {"哔哩哔哩", "粘贴哔哩哔哩个人空间链接", "social-link-bilibili", current.bilibili},
    };
    QList<QLineEdit *> edits;
    auto *form = new QFormLayout;
    for (const Field &field : fields) {
        auto *edit = new QLineEdit(field.value);
        edit->setObjectName(QString::fromLatin1(field.key));
        edit->setPlaceholderText(QString::fromUtf8(field.hint));
        edit->setAccessibleName(QString::fromUtf8(field.name));
        // A hint for on-screen keyboards, not a check: the texts are answered as typed, blank ones
        // included.
        edit->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        form->addRow(orvatTextLabel(QString::fromUtf8(field.name), OrvatTextStyles::bodyMedium),
                     edit);
        edits.append(edit);
    }
    column->addLayout(form);
    auto *finish = new QPushButton(QStringLiteral("完成"));
    finish->setObjectName(QStringLiteral("social-links-done"));
    OrvatTheme::applyButtonVariant(finish, OrvatButtonVariant::Filled);
    column->addWidget(finish);

    auto *sheet = new OrvatBottomSheet(content);
    const auto complete = [sheet, edits] {
        sheet->close(SocialLinkTexts{edits[0]->text(), edits[1]->text(), edits[2]->text()});
    };
    for (int i = 0; i < edits.size(); ++i) {
        // Enter walks down the form: fields 0 and 1 pass the focus on, field 2 has no next one and
        // finishes like the button.
        QLineEdit *next = i + 1 < edits.size() ? edits[i + 1] : nullptr;
        QObject::connect(edits[i], &QLineEdit::returnPressed, sheet, [next, complete] {
            if (next)
                next->setFocus(Qt::TabFocusReason);
            else
                complete();
        });
    }
    QObject::connect(finish, &QPushButton::clicked, sheet, complete);
    // Closes without a SocialLinkTexts, so the cast after the wait fails and the edits are
    // dropped.
    QObject::connect(close, &QPushButton::clicked, sheet, [sheet] { sheet->close(); });
    auto showing = showOrvatBottomSheet(context, sheet);
    const std::any result = co_await std::move(showing);
    if (const auto *texts = std::any_cast<SocialLinkTexts>(&result))
        co_return *texts;
    co_return std::nullopt;
}

} // namespace orvat
