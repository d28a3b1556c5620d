#pragma once

#include "app/constants/orvat_layout.h"

#include <QWidget>

namespace orvat {

class MineDetailScaffold;
class NotificationHelpSection;

// "提醒说明": what the alert sound, quiet hours and categories, and this
// device's notifications do, as three cards in a centred column.
class NotificationSettingsHelpPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int contentMaxWidth = OrvatLayout::contentColumnWidth;

    explicit NotificationSettingsHelpPage(QWidget *parent = nullptr);

    MineDetailScaffold *scaffold() const { return m_scaffold; }
    QList<NotificationHelpSection *> sections() const;

private:
    MineDetailScaffold *m_scaffold;
};

} // namespace orvat
