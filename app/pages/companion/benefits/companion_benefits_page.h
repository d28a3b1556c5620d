#pragma once

#include "app/api/companion/companion_path.h"
#include "app/models/companion/companion_benefit.h"
#include "framework/json/json.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QPushButton;

namespace orvat {

class ActionGuard;
class OrvatAlertDialog;
class CompanionBenefitSections;
class CompanionIncomeView;
class CompanionMallView;
class CompanionScaffold;
class OrvatIconButton;
struct CompanionBenefitRow;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// The benefits wallet ("/companion/benefits", the view in `tab`): invitations,
// their records, income, points, coupons and the points mall, one view per
// page. Each view is one virtualised list whose fixed blocks and section
// titles are rows too, and whose benefit lists page each on their own.
class CompanionBenefitsPage : public QWidget
{
    Q_OBJECT
public:
    // `tab` as the route gives it; anything but the named views is the mall.
    CompanionBenefitsPage(ProviderContainer &container, const QString &tab,
                          QWidget *parent = nullptr);
    ~CompanionBenefitsPage() override;

    // "invite", "income", "points", "coupons", "records" or "mall".
    static QString viewOf(const QString &tab);
    static QString titleOf(const QString &tab);

    const QString &tab() const { return m_tab; }
    const QString &view() const { return m_view; }
    QString title() const;
    CompanionScaffold *scaffold() const { return m_scaffold; }
    OrvatPagedList<CompanionBenefitRow> *list() const { return m_list; }
    CompanionBenefitSections *sections() const { return m_sections; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    // "我的券": the mall only.
    QPushButton *couponsButton() const { return m_coupons; }
    // The mall view's tabs and lists (the mall only).
    CompanionMallView *mall() const { return m_mall; }
    // The selected campaign, else the first of the loaded first page.
    std::optional<CompanionBenefitItem> currentCampaign() const;

    // Reloads what the view shows; repeats within 500 ms run once.
    QCoro::Task<> refreshDetails();

    // Blocks of the views, in the order they are listed.
    enum Block {
        Gift,
        Headline,
        Campaign,
        Steps,
        Balance,
        Share,
        Note,
        Bind,
        RecordsTitle,
        MallLink,
        PointsBalance,
        PointsTitle,
        PointsNote,
    };

private:
    void rebuildRows();
    QWidget *buildRow(const CompanionBenefitRow &row);
    QWidget *buildBlock(int block);
    QWidget *buildCampaignBlock();
    QWidget *buildBalanceBlock();
    QWidget *buildItem(const CompanionBenefitRow &row);
    QWidget *buildStatus(const CompanionBenefitRow &row);
    ActionGuard &actionGuard(const QString &key);
    QString blockFingerprint(int block) const;
    bool commandRunning() const;
    void scheduleRows();

    void open(const QString &view);
    void showRules(const QString &title, const QString &rules);
    void startRefresh();

    static QCoro::Task<> runRefresh(QPointer<CompanionBenefitsPage> self);
    static QCoro::Task<> refreshMall(QPointer<CompanionBenefitsPage> self);
    // The page command: `operation` names it to the runner.
    static QCoro::Task<bool> command(QPointer<CompanionBenefitsPage> self, QString operation,
                                     CompanionPath path, OrderedJson body);
    static QCoro::Task<> cancelRedemption(QPointer<CompanionBenefitsPage> self,
                                          CompanionBenefitItem coupon);
    // Asks `dialog` (taken) under the guarded modal; on true, the page command
    // posts `expected_version` to `collection`, `id` and `action`.
    static QCoro::Task<> confirmThenPost(QPointer<CompanionBenefitsPage> self,
                                         OrvatAlertDialog *dialog, QString collection, QString id,
                                         QString action, qint64 version);
    static QCoro::Task<> confirmCancellation(QPointer<CompanionBenefitsPage> self,
                                             CompanionBenefitItem coupon);
    static QCoro::Task<> pickCampaign(QPointer<CompanionBenefitsPage> self);
    static QCoro::Task<> inviteCode(QPointer<CompanionBenefitsPage> self,
                                    CompanionBenefitItem campaign);
    static QCoro::Task<> showCode(QPointer<CompanionBenefitsPage> self,
                                  CompanionInvitationCode code);
    static QCoro::Task<> bind(QPointer<CompanionBenefitsPage> self);
    static QCoro::Task<> appeal(QPointer<CompanionBenefitsPage> self, QString resourceType,
                                QString resourceId);
    void copy(const QString &text, const QString &notice);

    // The points, coupons and mall views (companion_benefits_mall.cpp).
    enum class CouponMode { Coupons, Redemption };
    QWidget *buildMall();
    QWidget *buildMallFooter();
    QWidget *buildMallItem(const CompanionBenefitItem &item);
    QWidget *buildCoupon(const CompanionBenefitItem &coupon, CouponMode mode);
    QWidget *buildPointsBlock(int block);
    QWidget *buildLedgerRow(const CompanionBenefitItem &item);
    QString pointsFingerprint() const;
    static QCoro::Task<> redeem(QPointer<CompanionBenefitsPage> self, CompanionBenefitItem item);
    static QCoro::Task<> confirmRedeem(QPointer<CompanionBenefitsPage> self,
                                       CompanionBenefitItem item);

    ProviderContainer &m_container;
    QString m_tab;
    QString m_view;
    std::unique_ptr<ActionGuard> m_refreshGuard;
    std::optional<CompanionBenefitItem> m_selectedCampaign;
    CompanionScaffold *m_scaffold = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    QPushButton *m_coupons = nullptr;
    CompanionBenefitSections *m_sections = nullptr;
    // The income view's blocks and rows; null in the other views.
    CompanionIncomeView *m_income = nullptr;
    RowListSource<CompanionBenefitRow> *m_source = nullptr;
    OrvatPagedList<CompanionBenefitRow> *m_list = nullptr;
    std::vector<int> m_blocks;
    // Blocks after the benefit lists.
    std::vector<int> m_tailBlocks;
    std::map<QString, std::unique_ptr<ActionGuard>> m_actionGuards;
    std::vector<ProviderSubscription> m_subscriptions;
    bool m_rowsScheduled = false;
    CompanionMallView *m_mall = nullptr;
};

} // namespace orvat
