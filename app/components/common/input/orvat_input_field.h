#pragma once

#include "orvat_input_decoration.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace orvat {

// A text editor framed by an OrvatInputDecoration: an optional label above,
// the painted box with the editor inside, and an error line below that shows
// while an error is set. The editor may be a QLineEdit (made here when none is
// given), a QTextEdit or a QPlainTextEdit; the field takes ownership of it and
// gives it its accessible name (the label, else the hint) and the error as its
// accessible description.
class OrvatInputField : public QWidget
{
    Q_OBJECT
public:
    explicit OrvatInputField(const OrvatInputDecoration &decoration, QWidget *parent = nullptr);
    OrvatInputField(QWidget *editor, const OrvatInputDecoration &decoration,
                    QWidget *parent = nullptr);

    QWidget *editor() const { return m_editor; }
    // The editor when it is a QLineEdit, else nullptr.
    QLineEdit *lineEdit() const;

    void setDecoration(const OrvatInputDecoration &decoration);
    OrvatInputDecoration decoration() const { return m_decoration; }

    // Shows `text` under the box and outlines the box in the error colour; an
    // empty text clears the error.
    void setErrorText(const QString &text);
    QString errorText() const { return m_errorText; }

    // The painted box, in this widget's coordinates.
    QRect boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void styleEditor();
    void relayout();
    int labelBlockHeight() const;
    int errorBlockHeight() const;
    int singleLineBoxHeight() const;
    bool isMultiLine() const;
    int leadingInset() const;

    OrvatInputDecoration m_decoration;
    QWidget *m_editor;
    QLabel *m_label;
    QLabel *m_error;
    QString m_errorText;
};

} // namespace orvat
