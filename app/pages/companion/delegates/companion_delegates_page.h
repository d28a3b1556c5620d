#pragma once

#include "app/models/companion_delegate/companion_delegate_grant.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace orvat {

class CompanionAsync;
class CompanionScaffold;

// "现场联系人授权": the invitations to be a buyer's on-site contact, each
// accepted (declaring to be an adult) or rejected through the session's
// command runner, and an accepted one's booking.
class CompanionDelegatesPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CompanionDelegatesPage(QWidget *parent = nullptr);

    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsync *grantsView() const { return m_grants; }
    // The panel of a grant ("companion-delegate-grant-" + id), or null.
    QWidget *grantPanel(const QString &grantId) const;

    // Sends the decision ("accept" or "reject"), then reads the grants again
    // whatever the outcome.
    void decide(const CompanionDelegateGrant &grant, const QString &decision);

protected:
    void rebuild() override;

private:
    static QCoro::Task<> decideOnce(QPointer<CompanionDelegatesPage> self,
                                    CompanionDelegateGrant grant, QString decision);
    QWidget *buildGrants(const QList<CompanionDelegateGrant> &grants);

    CompanionScaffold *m_scaffold;
    CompanionAsync *m_grants;
    QList<QPointer<QPushButton>> m_decisionButtons;
};

} // namespace orvat
