#pragma once

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/viewmodels/creator_managers/manager_invite_search.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QLineEdit;
class QPushButton;

namespace orvat {

class ProviderContainer;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// One row of the invitation list: a friend, what stands in for the list, or
// its footer.
struct InviteSheetRow
{
    enum class Kind { candidate, spinner, message, retry, end };

    QString key;
    Kind kind = Kind::candidate;
    InviteCandidate candidate;
    QString text;

    friend bool operator==(const InviteSheetRow &, const InviteSheetRow &) = default;
};

std::vector<InviteSheetRow> inviteSheetRows(const ManagerInviteSearch &search);

// "邀请管理员": a search over the user's friends in one list that loads the
// next page within 280 pixels of its end; choosing a friend closes the sheet
// with that friend.
class ManagerInviteSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 280;

    ManagerInviteSheet(ProviderContainer &container, QWidget *parent = nullptr);
    ~ManagerInviteSheet() override;

    void setSheet(OrvatBottomSheet *sheet) { m_sheet = sheet; }
    ManagerInviteSearch &search() const { return *m_search; }
    QLineEdit *field() const { return m_field; }
    QPushButton *searchButton() const { return m_searchButton; }
    OrvatPagedList<InviteSheetRow> *list() const { return m_list; }
    const std::vector<InviteSheetRow> &rows() const { return m_rows; }

    void choose(const InviteCandidate &candidate);

private:
    void showRows();
    void activate(const InviteSheetRow &row);
    void scrolled();
    bool isOpen() const;

    ProviderContainer &m_container;
    QPointer<OrvatBottomSheet> m_sheet;
    std::unique_ptr<ManagerInviteSearch> m_search;
    QLineEdit *m_field = nullptr;
    QPushButton *m_searchButton = nullptr;
    RowListSource<InviteSheetRow> *m_source = nullptr;
    OrvatPagedList<InviteSheetRow> *m_list = nullptr;
    std::vector<InviteSheetRow> m_rows;
    bool m_sessionChanged = false;
};

// Shows the sheet over `context`'s window: the chosen friend, or nothing.
QCoro::Task<std::optional<InviteCandidate>> showManagerInviteSheet(QWidget *context);

} // namespace orvat
