#pragma once

#include "app/models/mine/mine_profile.h"
#include "app/models/user/ov_user.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace orvat {

class MineErrorCard;
class MineInlineNotice;
class OrvatPullRefreshArea;
class ProviderContainer;

// Which content the page shows under its notices.
enum class MineContentKind { initial, member, creator };

// A profile that opens the creator content: a normal account whose active
// creator record has an id.
bool isActiveCreatorProfile(const MineProfile &profile);

// The fifth tab, "/mine": the own profile (the creator header and centre for
// an active creator), the quick actions and the dashboard entries; while the
// profile is missing, the cached user; a failed load as a notice or an error
// card. A pull past the top, F5 and every retry refresh in the foreground;
// the shell's refresh of this tab refreshes as the shell asks.
class MinePage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit MinePage(QWidget *parent = nullptr);
    ~MinePage() override;

    MineContentKind contentKind() const { return m_kind; }
    QWidget *content() const { return m_content; }
    MineErrorCard *errorCard() const { return m_errorCard; }
    MineInlineNotice *statusNotice() const { return m_statusNotice; }
    QWidget *cachedNotice() const { return m_cachedNotice; }
    QWidget *refreshProgress() const { return m_progress; }
    OrvatPullRefreshArea *scrollArea() const { return m_scroll; }

    // Pull to refresh, F5 and the retries.
    void refreshFromUser();
    // A creator-centre button of the initial content: refresh first, then open
    // `location` only for a confirmed active creator.
    void openCachedCreatorRoute(const QString &location);

protected:
    void rebuild() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Shown;

    void push(const QString &location);
    void showContent(const Shown &shown);
    QWidget *memberContent(const MineProfile &profile);
    QWidget *creatorContent(const MineProfile &profile);
    QWidget *initialContent(const std::optional<OVUser> &cached, bool activeCreator);
    QWidget *dashboard(bool activeCreator, bool applicationEntry,
                       const std::optional<QString> &applicationStatus, bool cachedRoute);
    QWidget *quickActions(const std::optional<MineStats> &stats);
    void copySorvId(const QString &sorvId);
    void showQr(const QString &sorvId, const QString &nickname);
    void signInAgain();

    static QCoro::Task<> refreshInForeground(ProviderContainer *container);
    static QCoro::Task<> refreshAsTabAsks(ProviderContainer *container, bool background);
    static QCoro::Task<> terminateAndSignIn(QPointer<MinePage> self, ProviderContainer *container);
    static QCoro::Task<> checkCachedCreator(QPointer<MinePage> self, ProviderContainer *container,
                                            QString location);

    QWidget *m_progress;
    QWidget *m_body = nullptr;
    OrvatPullRefreshArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    MineInlineNotice *m_statusNotice;
    QWidget *m_cachedNotice;
    MineErrorCard *m_errorCard;
    QWidget *m_content = nullptr;
    MineContentKind m_kind = MineContentKind::initial;
    std::unique_ptr<Shown> m_shown;
    std::optional<qint64> m_tabRevision;
    bool m_viewReported = false;
};

} // namespace orvat
