#pragma once

#include "companion_replacement.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QWidget>

class QLabel;

namespace orvat {

class CompanionAsync;
class OrvatIconButton;
class OrvatPullRefreshArea;

// The replacements of one booking, or all offers the signed-in service person
// got: each with its status, the new service person, the segment and a way to
// its detail. Only the first page is shown.
class CompanionReplacementsPage : public QWidget
{
    Q_OBJECT
public:
    // An empty booking id lists the service person's offers.
    CompanionReplacementsPage(ProviderContainer &container, QString bookingId,
                              QWidget *parent = nullptr);
    ~CompanionReplacementsPage() override;

    const QString &bookingId() const { return m_bookingId; }
    CompanionAsync *listView() const { return m_listView; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    OrvatPullRefreshArea *refreshArea() const { return m_area; }

    void reload();
    // What "查看替换详情" of the replacement does.
    void openDetail(const QString &replacementId);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void update();
    QWidget *buildList(const CompanionPage<CompanionReplacement> &page);

    ProviderContainer &m_container;
    const QString m_bookingId;
    ProviderWatcher m_watcher;
    CompanionAsync *m_listView = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    OrvatPullRefreshArea *m_area = nullptr;
    bool m_pulling = false;
};

} // namespace orvat
