#pragma once

#include "app/models/companion/companion_provider.h"
#include "framework/widgets/provider_watcher.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

class ActionGuard;
class CompanionAsync;
class CompanionProviderProfilePanel;
class CompanionProviderApplicationForm;
class CompanionScaffold;
class MineCompactSwitch;
class OrvatHeaderTabView;
class OrvatIconButton;
class OrvatPagedListState;
class OrvatPagedListView;
class OrvatPullRefreshArea;
class ProviderContainer;

// "接单工作台", the home of a service person. Before approval: the state of
// the application and, while one may apply, the application form. Once
// approved: the profile with the accepting switch and the counts over two
// tabs, the open requests ("可接需求") and the own orders ("我的订单"), each
// one paged list of request cards on the service date chosen for both.
class CompanionProviderPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tabCount = 2;

    explicit CompanionProviderPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~CompanionProviderPage() override;

    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsync *profileView() const { return m_view; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    // The approved layout's parts; null before approval.
    OrvatHeaderTabView *tabs() const;
    CompanionProviderProfilePanel *profilePanel() const;
    // A tab's list, null until the tab was built.
    OrvatPagedListView *list(int tab) const;
    // The application form, null when the status offers none.
    CompanionProviderApplicationForm *applicationForm() const;

    int selectedTab() const;
    std::optional<QDate> selectedDate() const { return m_date; }
    // A new date (or none) for both tabs: each list starts again from its
    // first page when shown next.
    void setSelectedDate(std::optional<QDate> date);
    bool qualificationExpanded() const { return m_expanded; }
    void setQualificationExpanded(bool expanded);

    // The app bar's "刷新工作台" and the pull: the profile and the counts
    // again, and the shown list from its first page.
    QCoro::Task<> refresh();
    // Opens the date picker (one at a time).
    void pickDate();
    // Sends the application, or shows what is missing and sends nothing.
    void submitApplication();
    // Asks the service to take orders or not.
    void setAccepting(bool accepting);

private:
    class ApprovedBody;
    class PendingBody;

    static QCoro::Task<> runRefresh(QPointer<CompanionProviderPage> self);
    static QCoro::Task<> runCommand(QPointer<CompanionProviderPage> self, QString operation,
                                    OrderedJson body);
    static QCoro::Task<> runPickDate(QPointer<CompanionProviderPage> self);
    static QCoro::Task<> runOpen(QPointer<CompanionProviderPage> self, QString location);

    void update();
    QWidget *build(const CompanionProvider &profile, QWidget *shown);
    QWidget *buildTab(int tab);
    QWidget *tabHeader(int tab);
    void rebuildTabs();
    void open(const QString &location);
    void afterCommand();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsync *m_view = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    std::unique_ptr<ActionGuard> m_refreshGuard;
    std::unique_ptr<ActionGuard> m_openGuard;
    QPointer<ApprovedBody> m_approved;
    QPointer<PendingBody> m_pending;
    std::array<std::shared_ptr<OrvatPagedListState>, tabCount> m_states{};
    std::array<QPointer<OrvatPagedListView>, tabCount> m_lists{};
    QList<QPointer<QWidget>> m_qualificationDetails;
    QList<QPointer<QWidget>> m_dateButtons;
    // The application form's texts, kept while the page lives.
    std::array<QString, 4> m_formTexts{};
    int m_tab = 0;
    bool m_expanded = false;
    std::optional<QDate> m_date;
    bool m_busy = false;
};

} // namespace orvat
