#pragma once

#include <QMargins>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace orvat {

// A search field with a "清除" text button after it, hidden until the page
// shows it: the page decides when there is something to clear and what
// clearing does. The field is named `name`, the button `name` + "_clear".
class OrvatSearchRow : public QWidget
{
    Q_OBJECT
public:
    OrvatSearchRow(const QString &hint, const QString &name, QMargins margins,
                   QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *clearButton() const { return m_clear; }

private:
    QLineEdit *m_edit;
    QPushButton *m_clear;
};

} // namespace orvat
