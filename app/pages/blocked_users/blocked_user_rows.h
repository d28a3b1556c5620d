#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace orvat {

class FriendAvatar;
class OrvatImageSpinner;

// One row of the block list: the section heading, a blocked user, the empty
// line, or the end of the list (a "加载更多" button, or a spinner while the
// next page loads).
struct BlockedUserRow
{
    enum class Kind { heading, user, empty, loadMore, loadingMore };

    Kind kind = Kind::user;
    QString key;
    QString userId;
    QString displayName;
    QString avatarUrl;
    bool unblocking = false;

    friend bool operator==(const BlockedUserRow &, const BlockedUserRow &) = default;
};

// The rows for a block list: the heading, then the users or the empty line,
// then the end row when more pages remain.
struct BlockedUserRowsInput
{
    struct User
    {
        QString userId;
        QString displayName;
        QString avatarUrl;
        bool unblocking = false;
    };
    std::vector<User> users;
    bool hasMore = false;
    bool loadingMore = false;
};
std::vector<BlockedUserRow> blockedUserRows(const BlockedUserRowsInput &input);

// What the rows do when used; the page fills it in.
struct BlockedUserRowActions
{
    std::function<void(const QString &userId)> unblock;
    std::function<void()> loadMore;
};

// A pooled row of the block list. Every kind has a fixed height, so the row
// never needs measuring again once bound.
class BlockedUserRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    static constexpr int headingHeight = 40;
    static constexpr int userHeight = 72;
    static constexpr int emptyHeight = 120;
    static constexpr int endHeight = 60;
    static constexpr int avatarSize = 44;

    explicit BlockedUserRowWidget(std::shared_ptr<const BlockedUserRowActions> actions,
                                  QWidget *parent = nullptr);

    void bind(const BlockedUserRow &row);
    const BlockedUserRow &row() const { return m_row; }

    // The parts of a user row (null for the other kinds).
    QPushButton *removeButton() const;
    QLabel *nameLabel() const;
    FriendAvatar *avatar() const;
    QPushButton *loadMoreButton() const;

    static int heightOf(BlockedUserRow::Kind kind);

protected:
    Measure measure() const override;
    int contentHeight(int width) const override;
    bool remeasuresItself() const override { return false; }
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeUserParts();
    void place();

    std::shared_ptr<const BlockedUserRowActions> m_actions;
    BlockedUserRow m_row;
    QLabel *m_heading = nullptr;
    FriendAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_line = nullptr;
    QPushButton *m_remove = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_loadMore = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
};

} // namespace orvat
