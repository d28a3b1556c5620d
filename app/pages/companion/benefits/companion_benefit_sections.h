#pragma once

#include "app/api/companion/companion_benefit_providers.h"
#include "framework/state/provider_container.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvat {

// One row of a benefits view's list: a fixed block, a section title, a
// benefit record, or the status row at the end of a benefit section.
struct CompanionBenefitRow
{
    enum class Kind { Block, Title, Item, Loading, Failed, Empty, More };

    QString key;
    Kind kind = Kind::Block;
    int block = -1;   // Block: which of the view's blocks
    int section = -1; // Item and status rows: the benefit section
    CompanionBenefitItem item;
    // Title, Empty and Failed: the text; Block: what the block shows now, so
    // a block whose content changed is a different row and is built again.
    QString text;

    friend bool operator==(const CompanionBenefitRow &, const CompanionBenefitRow &) = default;
};

// The benefit lists of one view, each paging on its own through
// companionBenefitItemsProvider: a section follows the pages it has asked
// for and lists their records, then one status row (loading, failed with
// "重新加载", empty, or "加载更多" while a further page exists).
class CompanionBenefitSections : public QObject
{
    Q_OBJECT
public:
    explicit CompanionBenefitSections(ProviderContainer &container, QObject *parent = nullptr);
    ~CompanionBenefitSections() override;

    // Registers the list of `path` (once per path) and answers its section.
    int add(const QString &path, const QString &emptyText);
    int count() const { return int(m_sections.size()); }
    QString path(int section) const;

    // The section's rows appended to `rows`.
    void appendRows(int section, std::vector<CompanionBenefitRow> &rows) const;
    // The records loaded so far.
    QList<CompanionBenefitItem> items(int section) const;
    bool hasMore(int section) const;
    bool isLoading(int section) const;

    // Asks for the page after the last one when there is one and nothing loads.
    void loadMore(int section);
    // Reads the failed page again.
    void retry(int section);
    // Every section from its first page; ends when those pages have loaded.
    QCoro::Task<> refresh();

signals:
    void changed();

private:
    struct Section;
    struct Followed;

    void follow(Section &section, const std::optional<QString> &cursor);
    const AsyncValue<CompanionPage<CompanionBenefitItem>> &pageState(const Followed &page) const;

    ProviderContainer &m_container;
    std::vector<std::unique_ptr<Section>> m_sections;
};

} // namespace orvat
