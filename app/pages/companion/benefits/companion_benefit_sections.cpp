/*
 * Keeps several paged record lists, called sections and addressed by index, and turns them into
 * display rows. A section is a chain of followed pages: add starts it without a cursor, loadMore
 * extends it with the last page's next cursor, retry redoes the last page and refresh cuts the
 * chain back to the first. Page data is not stored here but read from the provider container. News
 * from a followed page is passed on as changed, after which appendRows gives the current rows.
 */
#include "companion_benefit_sections.h"

#include "app/api/companion/companion_commands.h"

namespace orvat {

using BenefitMember = decltype(companionBenefitItemsProvider(CompanionBenefitQuery{}));

// The subscription lives as long as this entry, so dropping a page from its section also ends the
// listening. follow fills the members by position, so their order matters.
struct CompanionBenefitSections::Followed
{
    std::optional<QString> cursor;
    BenefitMember member;
    ProviderSubscription subscription;
};

struct CompanionBenefitSections::Section
{
    QString path;
    QString emptyText;
    // The pages asked for, first to last; each follows the previous one's cursor.
    std::vector<std::unique_ptr<Followed>> pages;
};

CompanionBenefitSections::CompanionBenefitSections(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{}

CompanionBenefitSections::~CompanionBenefitSections() = default;

int CompanionBenefitSections::add(const QString &path, const QString &emptyText)
{
    // A path already added returns its existing index, and the new emptyText is ignored.
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i]->path == path)
            return int(i);
    }
    auto section = std::make_unique<Section>();
    section->path = path;
    section->emptyText = emptyText.isEmpty() ? QStringLiteral("暂无记录") : emptyText;
    // Following the first page right away means a section has at least one page, which the calls
    // to back() and front() elsewhere rely on.
    follow(*section, std::nullopt);
    m_sections.push_back(std::move(section));
    return int(m_sections.size()) - 1;
}

QString CompanionBenefitSections::path(int section) const
{
    return section >= 0 && section < count() ? m_sections[size_t(section)]->path : QString();
}

void CompanionBenefitSections::follow(Section &section, const std::optional<QString> &cursor)
{
    auto page = std::make_unique<Followed>(Followed{
        cursor, companionBenefitItemsProvider(CompanionBenefitQuery{section.path, cursor}), {}});
    // The callbacks hold a guarded pointer, so news that arrives after this object is gone is
    // dropped.
    QPointer<CompanionBenefitSections> self(this);
    const auto changed = [self] {
        if (self)
            emit self->changed();
    };
    // Values and errors are handled alike: both only announce a change, and the readers fetch the
    // page's state themselves.
    page->subscription = m_container.listen(
        page->member,
        [changed](const AsyncValue<CompanionPage<CompanionBenefitItem>> &) { changed(); },
        [changed](std::exception_ptr) { changed(); });
    section.pages.push_back(std::move(page));
}

const AsyncValue<CompanionPage<CompanionBenefitItem>> &
CompanionBenefitSections::pageState(const Followed &page) const
{
    return m_container.read(page.member);
}

QList<CompanionBenefitItem> CompanionBenefitSections::items(int section) const
{
    QList<CompanionBenefitItem> all;
    if (section < 0 || section >= count())
        return all;
    // Pages without a value add nothing. Repeated records are kept here; appendRows filters them.
    for (const auto &page : m_sections[size_t(section)]->pages) {
        if (const auto *value = pageState(*page).valueOrNull())
            all.append(value->items);
    }
    return all;
}

bool CompanionBenefitSections::isLoading(int section) const
{
    if (section < 0 || section >= count())
        return false;
    for (const auto &page : m_sections[size_t(section)]->pages) {
        if (pageState(*page).isLoading())
            return true;
    }
    return false;
}

bool CompanionBenefitSections::hasMore(int section) const
{
    if (section < 0 || section >= count())
        return false;
    // Only the last page counts, since the cursors of earlier ones have been used. Until it has a
    // value the answer is false.
    const auto &last = *m_sections[size_t(section)]->pages.back();
    const auto *value = pageState(last).valueOrNull();
    return value && value->nextCursor.has_value();
}

void CompanionBenefitSections::appendRows(int section, std::vector<CompanionBenefitRow> &rows) const
{
    if (section < 0 || section >= count())
        return;
    const Section &s = *m_sections[size_t(section)];
    const QString prefix = QStringLiteral("section-%1-").arg(section);
    QSet<QString> seen;
    for (const CompanionBenefitItem &item : items(section)) {
        // A record that moved onto a later page while paging is shown once.
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        CompanionBenefitRow row;
        // The section index keeps keys apart when two sections hold the same record: id 7 in
        // section 1 becomes "section-1-item-7".
        row.key = prefix + QStringLiteral("item-") + item.id;
        row.kind = CompanionBenefitRow::Kind::Item;
        row.section = section;
        row.item = item;
        rows.push_back(std::move(row));
    }
    CompanionBenefitRow status;
    status.section = section;
    const auto &last = pageState(*s.pages.back());
    // The last page alone decides the closing row. With 20 records on page one and page two
    // loading for the first time, the result is 20 items and a loading row. A page that reloads
    // while it still has a value gets no loading row.
    if (last.isLoading() && !last.hasValue()) {
        status.kind = CompanionBenefitRow::Kind::Loading;
        status.key = prefix + QStringLiteral("loading");
    } else if (last.hasError() && !last.isLoading()) {
        status.kind = CompanionBenefitRow::Kind::Failed;
        status.key = prefix + QStringLiteral("failed");
        status.text = companionErrorText(last.error());
    } else if (seen.isEmpty()) {
        status.kind = CompanionBenefitRow::Kind::Empty;
        status.key = prefix + QStringLiteral("empty");
        status.text = s.emptyText;
    } else if (hasMore(section)) {
        status.kind = CompanionBenefitRow::Kind::More;
        status.key = prefix + QStringLiteral("more");
    } else {
        return;
    }
    rows.push_back(std::move(status));
}

void CompanionBenefitSections::loadMore(int section)
{
    // The range check makes the indexing below valid, and hasMore proves that the last page has a
    // value, so the pointer read below is not null.
    if (section < 0 || section >= count() || isLoading(section) || !hasMore(section))
        return;
    Section &s = *m_sections[size_t(section)];
    const auto *value = pageState(*s.pages.back()).valueOrNull();
    const std::optional<QString> cursor = value->nextCursor;
    // A cursor already asked for would loop.
    for (const auto &page : s.pages) {
        // For example, with pages fetched by no cursor and by A, a last page that names A again
        // stops here.
        if (page->cursor == cursor)
            return;
    }
    follow(s, cursor);
    // Announced at once, so the rows can reflect the new last page before its load ends.
    emit changed();
}

void CompanionBenefitSections::retry(int section)
{
    if (section < 0 || section >= count())
        return;
    // Only the last page is loaded again, the one whose failure appendRows shows; its cursor and
    // the earlier pages stay.
    m_container.invalidate(m_sections[size_t(section)]->pages.back()->member);
}

namespace {

// Swallowing the exception lets refresh go on waiting for the other sections after one has failed.
QCoro::Task<> awaitPage(SharedTask<CompanionPage<CompanionBenefitItem>> load)
{
    try {
        co_await load;
    } catch (...) {
        // The section shows its failure.
    }
}

} // namespace

QCoro::Task<> CompanionBenefitSections::refresh()
{
    std::vector<SharedTask<CompanionPage<CompanionBenefitItem>>> loads;
    for (auto &section : m_sections) {
        // Back to the first page: the later ones go with their subscriptions.
        section->pages.resize(1);
        Followed &first = *section->pages.front();
        // A first page that is already loading is joined instead of being started again.
        if (!m_container.read(first.member).isLoading())
            m_container.invalidate(first.member);
        // All loads are collected before the first wait, so no section waits for another to start,
        // and m_sections is not walked across a suspension in which add could change it.
        loads.push_back(m_container.read(first.member.future()));
    }
    emit changed();
    // Finishes once every load has ended, well or badly. From here on only the local loads are
    // used, not the members.
    for (auto &load : loads)
        co_await awaitPage(load);
}

} // namespace orvat
