#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

namespace orvat {

class Router;
struct PageRecord;

// One navigator's pages, bottom first: the root navigator, or one branch of a
// stateful shell. The router changes it; a NavigatorView shows it.
class NavigatorStack : public QObject
{
    Q_OBJECT
public:
    ~NavigatorStack() override;

    Router *router() const;
    int depth() const { return static_cast<int>(m_records.size()); }
    QWidget *topPage() const;
    QList<QWidget *> pages() const;
    QStringList locations() const;

    // The navigator whose page holds `widget`, or null.
    static NavigatorStack *of(const QWidget *widget);

signals:
    void changed();

private:
    friend class Router;
    friend class PageFactory;
    NavigatorStack(Router *router, QObject *parent);

    QPointer<Router> m_router;
    std::vector<std::unique_ptr<PageRecord>> m_records;
    bool m_dirty = false;
};

} // namespace orvat
