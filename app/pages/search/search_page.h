#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

class ActionGuard;
class OrvatIconButton;
class OrvatImageSpinner;
class ProviderContainer;
class SearchHeaderBar;
class SearchViewModel;

// "/search": the search field, the hot keywords as chips and the account's
// history. The field takes the focus after the first frame; Enter, a chip or
// a history entry searches (one at a time, 500 ms apart) and opens the
// results; Esc and "取消" leave.
class SearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SearchPage() override;

    SearchHeaderBar *header() const { return m_header; }
    QList<QPushButton *> hotChips() const;
    QList<QPushButton *> historyEntries() const;
    OrvatIconButton *clearHistoryButton() const { return m_clearHistory; }
    QString statusText() const;

    // What a chip, an entry or Enter does.
    QCoro::Task<> submit(QString keyword);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> runSubmit(QPointer<SearchPage> self, QString keyword);
    static QCoro::Task<> runHistoryChange(QPointer<SearchPage> self, QString removed, bool all);
    void refresh();
    void showHot(const QStringList &keywords);
    void showHistory(const QStringList &history);
    void leave();
    SearchViewModel &viewModel();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::unique_ptr<ActionGuard> m_guard;
    SearchHeaderBar *m_header;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QWidget *m_hotBox;
    QWidget *m_historyBox;
    QLabel *m_historyEmpty;
    OrvatIconButton *m_clearHistory;
    QWidget *m_status;
    QLabel *m_statusText;
    QPushButton *m_retry;
    OrvatImageSpinner *m_spinner;
    QStringList m_shownHot;
    QStringList m_shownHistory;
    bool m_hasShown = false;
    bool m_focused = false;
};

} // namespace orvat
