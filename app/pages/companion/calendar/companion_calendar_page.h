#pragma once

#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_provider.h"
#include "framework/widgets/provider_watcher.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class CompanionAsync;
class CompanionMonthGrid;
class CompanionScaffold;
class OrvatIconButton;
class ProviderContainer;

// "我的排期": the service person's month (declared date ranges and taken
// slots) in Beijing time, one day's entries under it, adding a range of whole
// days through the range sheet and removing a declared one. Command failures
// show in the page's own "排期操作未完成" dialog, not the scaffold's banner.
class CompanionCalendarPage : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionCalendarPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~CompanionCalendarPage() override;

    QDate shownMonth() const { return m_month; }
    QDate selectedDay() const { return m_selected; }
    // Shows the month of `month` and selects its first day.
    void showMonth(QDate month);
    void selectDay(QDate day);

    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsync *monthView() const { return m_view; }
    // The month's grid; null while the month loads or failed.
    CompanionMonthGrid *grid() const;
    OrvatIconButton *refreshButton() const { return m_refresh; }
    QPushButton *addButton() const { return m_add; }

    // "设置可接时段": the sheet, then the add command.
    void addRange();
    // "移除": asks, then the remove command.
    void removeEntry(const CompanionCalendarEntry &entry);

private:
    static QCoro::Task<> runAdd(QPointer<CompanionCalendarPage> self);
    static QCoro::Task<> runRemove(QPointer<CompanionCalendarPage> self,
                                   CompanionCalendarEntry entry);

    void update();
    QWidget *build(const CompanionPage<CompanionCalendarEntry> &page);
    void fillDay();
    void refreshGrid();
    void afterChange();
    // The runner's error in the page's dialog, cleared from the runner.
    void showCommandError();
    void showScheduleError(const QString &message);
    QDate today() const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsync *m_view = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    OrvatIconButton *m_previous = nullptr;
    OrvatIconButton *m_next = nullptr;
    QLabel *m_monthLabel = nullptr;
    QPushButton *m_add = nullptr;
    QPointer<CompanionMonthGrid> m_grid;
    QPointer<QVBoxLayout> m_dayColumn;
    QList<CompanionCalendarEntry> m_entries;
    bool m_complete = true;
    QDate m_month;
    QDate m_selected;
    bool m_busy = false;
    bool m_commandRunning = false;
};

} // namespace orvat
