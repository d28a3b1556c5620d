#pragma once

#include <QWidget>

class QLabel;

namespace orvat {

// A section's title in the section style filling the row, and an optional
// widget at its end (the title takes it).
class CompanionSectionTitle : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionSectionTitle(const QString &title, QWidget *trailing = nullptr,
                                   QWidget *parent = nullptr);

    QString title() const;
    QLabel *label() const { return m_label; }
    QWidget *trailing() const { return m_trailing; }

private:
    QLabel *m_label;
    QWidget *m_trailing;
};

} // namespace orvat
