#pragma once

#include "app/models/feed/cursor_page.h"
#include "app/models/friend/friend_candidate.h"
#include "framework/state/async_value.h"
#include "framework/state/provider_container.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class FriendCandidateActions;
class FriendCandidateTile;
class OrvatInputField;

inline constexpr int kFriendSearchKeywordMaxLength = 64;

// What a submitted search text becomes: the keyword to search, or the
// inline error to show instead (nothing is sent then).
struct FriendSearchSubmission
{
    QString keyword;
    QString error;
};
FriendSearchSubmission checkFriendSearchText(const QString &text);

// "添加好友": search by Sorv number or phone, the results as candidate tiles,
// and the recommendations. A keyword handed by the route is searched at once.
class AddFriendPage : public QWidget
{
    Q_OBJECT
public:
    AddFriendPage(ProviderContainer &container, QString keyword = {}, QWidget *parent = nullptr);
    ~AddFriendPage() override;

    QLineEdit *searchEdit() const;
    QPushButton *searchButton() const { return m_submit; }
    QPushButton *clearButton() const { return m_clear; }
    QString errorText() const;
    QString submittedKeyword() const { return m_keyword; }
    FriendCandidateActions *actions() const { return m_actions; }
    QList<FriendCandidateTile *> resultTiles() const;
    QList<FriendCandidateTile *> recommendationTiles() const;
    // The line a section shows instead of tiles (loading, empty or failed).
    QString resultsStatus() const;
    QString recommendationsStatus() const;

    void submit();
    void clear();
    // "重新加载" and the refresh key: the recommendations and the current search again.
    void reload();

private:
    struct Section;
    void submitText(const QString &text);
    void followSearch();
    void showSection(Section &section, const AsyncValue<CursorPage<FriendCandidate>> &state,
                     const QString &emptyText);

    ProviderContainer &m_container;
    FriendCandidateActions *m_actions;
    OrvatInputField *m_field;
    QPushButton *m_clear;
    QPushButton *m_submit;
    std::unique_ptr<Section> m_results;
    std::unique_ptr<Section> m_recommendations;
    QString m_keyword;
    ProviderSubscription m_searchSubscription;
    ProviderSubscription m_recommendationSubscription;
};

} // namespace orvat
