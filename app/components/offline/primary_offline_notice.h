#pragma once

#include "framework/widgets/consumer_widget.h"

namespace orvat {

// Tells the display cache which sub-view of a main page is on screen, so
// failures and refreshes follow what the user sees. Place one inside each
// sub-view (a tab's page, say); it takes no room.
class PrimaryOfflineNotice : public ConsumerWidget
{
    Q_OBJECT

public:
    // An empty `view` stands for the section itself.
    explicit PrimaryOfflineNotice(QString section, QString view = {}, QWidget *parent = nullptr);

    void setView(QString view);
    const QString &section() const { return m_section; }
    const QString &view() const { return m_view; }

    QSize sizeHint() const override { return {0, 0}; }

protected:
    void rebuild() override;
    void showEvent(QShowEvent *event) override;

private:
    void announce();

    QString m_section;
    QString m_view;
};

} // namespace orvat
