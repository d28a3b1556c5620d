#pragma once

#include "app/models/companion/companion_benefit.h"
#include "framework/widgets/consumer_widget.h"

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace orvat {

class CompanionAsync;
class CompanionScaffold;

// The withdrawal recipients ("/companion/benefits/recipients", "?pick=1" to
// choose one): payout accounts the platform verified offline, a page at a
// time. In pick mode only a verified one can be chosen, and the page closes
// with it; in view mode the rows only show.
class CompanionRecipientsPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CompanionRecipientsPage(bool pick, QWidget *parent = nullptr);

    bool isPick() const { return m_pick; }
    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsync *view() const { return m_view; }
    // The cursor of each page shown so far, the current one last.
    const QList<std::optional<QString>> &cursors() const { return m_cursors; }

protected:
    void rebuild() override;

private:
    QWidget *buildPage(const QList<CompanionBenefitItem> &items, bool hasNext,
                       const std::optional<QString> &next);
    void choose(const CompanionBenefitItem &recipient);

    bool m_pick;
    QList<std::optional<QString>> m_cursors{std::nullopt};
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsync *m_view = nullptr;
};

} // namespace orvat
