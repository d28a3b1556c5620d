#pragma once

#include "app/components/common/overlay/orvat_dialog.h"
#include "app/models/creator_content/managed_comment.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QPushButton;

namespace orvat {

class CreatorContentRepository;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// One row of the picker: "全部社区" or a community (the current one marked),
// or the footer: a spinner, "加载更多", or the failure with "重试".
struct CommunityPickerRow
{
    enum class Kind { community, loading, more, failed };

    QString key;
    Kind kind = Kind::community;
    ManagedCommunity community;
    bool current = false;
    QString text;

    friend bool operator==(const CommunityPickerRow &, const CommunityPickerRow &) = default;
};

// "选择社区": "全部社区" and the creator's communities, loaded page by page
// (within 180 pixels of the end the next page loads). Choosing an entry
// closes the dialog with it; "关闭" closes it with nothing.
class CreatorCommunityPicker : public OrvatDialog
{
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 180;

    CreatorCommunityPicker(std::shared_ptr<CreatorContentRepository> repository,
                           std::optional<qint64> creatorId, std::optional<ManagedCommunity> current,
                           QWidget *parent = nullptr);
    ~CreatorCommunityPicker() override;

    const std::vector<CommunityPickerRow> &rows() const { return m_rows; }
    OrvatPagedList<CommunityPickerRow> *list() const { return m_list; }
    QPushButton *closeButton() const { return m_close; }

    void loadMore();
    void choose(const ManagedCommunity &community);

private:
    static QCoro::Task<> runLoad(QPointer<CreatorCommunityPicker> self, quint64 generation,
                                 std::optional<QString> cursor);
    void showRows();
    void activate(const CommunityPickerRow &row);
    void scrolled();

    std::shared_ptr<CreatorContentRepository> m_repository;
    std::optional<qint64> m_creatorId;
    std::optional<ManagedCommunity> m_current;
    QList<ManagedCommunity> m_communities;
    std::optional<QString> m_cursor;
    bool m_hasMore = true;
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
    RowListSource<CommunityPickerRow> *m_source = nullptr;
    OrvatPagedList<CommunityPickerRow> *m_list = nullptr;
    QPushButton *m_close = nullptr;
    std::vector<CommunityPickerRow> m_rows;
};

// Shows the picker over `context`'s window: the chosen community (id 0 for
// "全部社区"), or nothing when closed without a choice.
QCoro::Task<std::optional<ManagedCommunity>>
showCreatorCommunityPicker(QWidget *context, std::optional<qint64> creatorId,
                           std::optional<ManagedCommunity> current);

} // namespace orvat
