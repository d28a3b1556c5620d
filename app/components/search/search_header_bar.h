#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace orvat {

class OrvatIconButton;

// The row at the top of both search pages: the search field ("搜索UP主、内容、
// 社区"), on the results page with a clear button ("清空搜索") inside its
// reach and a refresh button ("刷新结果"), and "取消". Enter in the field is
// `submitted`; Esc is "取消".
class SearchHeaderBar : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { entry, results };

    explicit SearchHeaderBar(Kind kind, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Null on the entry page.
    OrvatIconButton *clearButton() const { return m_clear; }
    OrvatIconButton *refreshButton() const { return m_refresh; }

    // Puts `text` in the field with the cursor at its end.
    void setText(const QString &text);

signals:
    void submitted(const QString &text);
    void cancelled();
    void refreshRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_field;
    QPushButton *m_cancel;
    OrvatIconButton *m_clear = nullptr;
    OrvatIconButton *m_refresh = nullptr;
};

} // namespace orvat
