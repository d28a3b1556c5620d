#pragma once

#include "my_reports_rows.h"

#include <QList>
#include <QWidget>
#include <vector>

namespace orvat {

template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;
class MineDetailScaffold;
class MyReportsRowWidget;
class MyReportsState;
class ProviderContainer;

// "我的举报" ("/mine/reports"): the reports the user filed, one card each in a
// single virtualised list. It belongs to the account signed in when it
// opened. A pull at the top, F5 and "重试" load from the start; only the
// "加载更多" button pages.
class MyReportsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MyReportsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~MyReportsPage() override;

    MyReportsState &state() const { return *m_state; }
    MineDetailScaffold *scaffold() const { return m_scaffold; }
    OrvatPagedList<MyReportsRow> *list() const { return m_list; }
    const std::vector<MyReportsRow> &rows() const { return m_rows; }
    // The pooled rows in view, top to bottom.
    QList<MyReportsRowWidget *> rowWidgets() const;

    void reload();
    void loadMore();
    void open(qint64 reportId);

private:
    void update();
    void activate(const MyReportsRow &row);

    MyReportsState *m_state;
    MineDetailScaffold *m_scaffold;
    RowListSource<MyReportsRow> *m_source = nullptr;
    OrvatPagedList<MyReportsRow> *m_list = nullptr;
    std::vector<MyReportsRow> m_rows;
};

} // namespace orvat
