#pragma once

#include "app/components/common/paged_list/paged_list_source.h"
#include "post_detail_rows.h"

#include <QHash>
#include <memory>

namespace orvat {

// Hands the post detail's rows to the kit's paged list as its only page: the
// comment thread does the paging, so the list never asks for a cursor. A
// row equal to the one shown before keeps its object, so the list keeps its
// measured height. Reloading the page (a pull or F5) runs `onReload`.
class PostDetailRowSource final : public PagedListSource
{
public:
    PostDetailRowSource();
    ~PostDetailRowSource() override;

    void setRows(std::vector<PostDetailRow> rows);
    void setOnReload(std::function<void()> onReload) { m_onReload = std::move(onReload); }

    void follow(const PageCursor &cursor, std::function<void()> changed) override;
    void unfollow(const PageCursor &cursor) override;
    AsyncValue<PagedListPage> page(const PageCursor &cursor) const override;
    void reload(const PageCursor &cursor) override;
    QCoro::Task<> settled(const PageCursor &cursor) override;
    const std::type_info &itemType() const override { return typeid(PostDetailRow); }

private:
    AsyncValue<PagedListPage> m_page;
    QHash<QString, std::shared_ptr<const PostDetailRow>> m_shown;
    std::function<void()> m_changed;
    std::function<void()> m_onReload;
};

} // namespace orvat
