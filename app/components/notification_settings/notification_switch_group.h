#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace orvat {

class MineSectionCard;
class MineSettingSwitchRow;

// A titled group of switches: the title as a section label above a card
// ("notification-group-border-" + title) holding the switch rows, a divider
// between two of them, then the footer widgets (each after a divider). The
// rows start greyed until their page says what they may do.
class NotificationSwitchGroup : public QWidget
{
    Q_OBJECT
public:
    // `keys` name the rows (objectName) in the order of `titles`; an empty key
    // leaves a row unnamed. The group takes `footers`.
    NotificationSwitchGroup(const QString &title, const QStringList &titles,
                            const QStringList &keys, const QList<QWidget *> &footers = {},
                            QWidget *parent = nullptr);

    QString title() const;
    MineSectionCard *card() const { return m_card; }
    const QList<MineSettingSwitchRow *> &rows() const { return m_rows; }
    MineSettingSwitchRow *row(const QString &title) const;

private:
    QLabel *m_label;
    MineSectionCard *m_card;
    QList<MineSettingSwitchRow *> m_rows;
};

// The label over a section of a settings page.
QLabel *notificationSectionLabel(const QString &text);

} // namespace orvat
