#pragma once

#include "app/models/search/search_scope.h"
#include "search_row_widget.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <vector>

namespace orvat {

class ProviderContainer;
class SearchResultsTabState;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// One tab of the results page: a single pooled list of the tab's rows. It
// pages on by itself once less than 160 pixels are left below the view, and
// a pull or F5 loads afresh.
class SearchResultsTab : public QWidget
{
    Q_OBJECT
public:
    SearchResultsTab(ProviderContainer &container, SearchScope scope, QWidget *parent = nullptr);
    ~SearchResultsTab() override;

    SearchResultsTabState &state() const { return *m_state; }
    OrvatPagedList<SearchRow> *list() const { return m_list; }
    const std::vector<SearchRow> &rows() const { return m_rows; }
    // The pooled rows in view, top to bottom.
    QList<SearchRowWidget *> rowWidgets() const;

    void setKeyword(const QString &keyword);
    // Pages on when the list is near its end (also after the rows changed).
    void checkAutoLoad();

signals:
    // "查看全部" of the creators section.
    void showAllCreators();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void publish();
    void open(const QString &location);

    ProviderContainer &m_container;
    SearchResultsTabState *m_state;
    std::shared_ptr<SearchRowActions> m_actions;
    RowListSource<SearchRow> *m_source = nullptr;
    OrvatPagedList<SearchRow> *m_list = nullptr;
    std::vector<SearchRow> m_rows;
    QHash<QString, std::pair<int, int>> m_measured;
    int m_fillHeight = 0;
    bool m_autoLoadQueued = false;
    QMetaObject::Connection m_namesChanged;
};

} // namespace orvat
