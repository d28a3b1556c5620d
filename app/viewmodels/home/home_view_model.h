#pragma once

#include "app/models/home/home_content.h"
#include "app/stores/creator/creator_follow_event.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"
#include "home_session_key.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class HomeRepository;

// The home tab of one session. It starts cache first: a valid entry of the
// account's home cache answers at once; otherwise "recommend" is fetched and,
// when another category was chosen before, that one too. Categories keep an
// in-memory copy each and share loads in flight; follow switches are
// optimistic and broadcast. Every answer is dropped once the session, the
// operation (newest build, refresh or selection wins) or the selection has
// moved on.
class HomeViewModel : public AsyncNotifier<HomeViewState>
{
public:
    explicit HomeViewModel(HomeSessionKey key);

    // Reloads the selected category; a background one never touches the
    // refresh status on failure and shows no refreshing state.
    QCoro::Task<> refresh(bool background = false);
    void selectCategory(int index);
    void selectBanner(int index);
    void toggleCreatorFollow(qint64 creatorId);
    void togglePostFollow(qint64 postId);

    const HomeSessionKey &key() const { return m_key; }

protected:
    QCoro::Task<HomeViewState> build() override;

private:
    // Compared by identity: every build, refresh and selection makes a new one.
    struct OperationToken
    {
    };
    using Token = std::shared_ptr<const OperationToken>;

    static QCoro::Task<HomeViewState> runBuild(HomeViewModel *self, Ref build,
                                               std::shared_ptr<bool> disposed);
    static QCoro::Task<HomeViewState> refreshLoad(HomeViewModel *self, NotifierLifetime alive,
                                                  QString categoryKey);
    static QCoro::Task<> runRefresh(HomeViewModel *self, NotifierLifetime alive, HomeSessionKey key,
                                    Token token, QString categoryKey,
                                    std::optional<HomeViewState> previous, bool background,
                                    SharedTask<HomeViewState> load);
    static QCoro::Task<> loadCategory(HomeViewModel *self, NotifierLifetime alive,
                                      HomeSessionKey key, QString categoryKey, int index,
                                      quint64 generation, qint64 baseline,
                                      SharedTask<HomeContent> load);
    static QCoro::Task<> switchFollow(HomeViewModel *self, NotifierLifetime alive,
                                      HomeSessionKey key, qint64 creatorId, bool following,
                                      bool previousState, std::optional<qint64> previousCount,
                                      std::optional<qint64> optimisticCount);
    static QCoro::Task<HomeContent> fetchHome(HomeViewModel *self, QString categoryKey);
    static QCoro::Task<HomeContent> fetchInitialHome(HomeViewModel *self);

    bool isCurrentSession() const;
    std::optional<QString> cacheAccountId() const;
    void cacheHome(const std::optional<QString> &accountId, const HomeContent &content);
    std::optional<HomeViewState> currentValue() const;
    QString selectedCategoryKey() const;
    qint64 followSequence() const;
    void setCreatorFollow(qint64 creatorId, bool following);
    void onFollowEvent(const CreatorFollowEvent &event);
    void applyFollow(qint64 creatorId, bool following, std::optional<qint64> count);
    HomeContent withFollowsSince(HomeContent content, qint64 sequence) const;

    const HomeSessionKey m_key;
    std::shared_ptr<HomeRepository> m_repository;
    std::map<qint64, CreatorFollowEvent> m_followOverrides; // by creator id
    QHash<QString, HomeContent> m_categoryContents;
    QHash<QString, SharedTask<HomeContent>> m_categoryLoads;
    QSet<qint64> m_followsInFlight;
    Token m_token;
    SharedTask<HomeViewState> m_refreshLoad;
    quint64 m_selectionGeneration = 0;
};

// Kept for the whole run: the tab keeps its content while the user is
// elsewhere. A new session key is a new member.
inline const AsyncNotifierProviderFamily<HomeViewModel, HomeSessionKey> homeViewModelProvider;

// The router's early start of the home tab: only for exactly "/home", signed
// in with the profile complete and no sign-out under way.
void preloadHomeForRoute(const Ref &ref, const QString &location);

} // namespace orvat
