#pragma once

#include "app/utils/text_editing_value.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QPlainTextEdit;

namespace orvat {

// The text of a one-field editor and its caret, apart from the editor widget,
// so a sheet can make it before the caller's editor exists and read it after.
// An attached editor shows the controller's text and selection, and its edits
// flow back.
class OrvatTextController : public QObject
{
    Q_OBJECT
public:
    // The caret starts at the end of `text`.
    explicit OrvatTextController(const QString &text = QString(), QObject *parent = nullptr);

    QString text() const { return m_value.text; }
    // Replaces the text and puts the caret at its end.
    void setText(const QString &text);
    TextSelection selection() const { return m_value.selection; }
    void setSelection(const TextSelection &selection);
    TextEditingValue value() const { return m_value; }

    // One editor at a time; attaching another detaches the first.
    void attach(QLineEdit *editor);
    void attach(QPlainTextEdit *editor);

signals:
    void changed();

private:
    void setValue(const TextEditingValue &value);
    void pushToEditor();
    void pullFromLineEdit();
    void pullFromPlainTextEdit();
    void detach();

    TextEditingValue m_value;
    QPointer<QLineEdit> m_lineEdit;
    QPointer<QPlainTextEdit> m_plainTextEdit;
    QList<QMetaObject::Connection> m_connections;
    bool m_pushing = false;
};

} // namespace orvat
