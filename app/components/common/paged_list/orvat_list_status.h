#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class OrvatImageSpinner;

// What a list shows in its place until it has rows: a spinner while the
// first page loads, else a centred line with "重试" under it when a retry
// helps. The object names of the line and the button are the caller's.
class OrvatListStatus : public QWidget
{
    Q_OBJECT

public:
    OrvatListStatus(const QString &textName, const QString &retryName, QWidget *parent = nullptr);

    void showLoading();
    void showText(const QString &text, bool retry = false);

    // The shown line; empty while loading.
    QString text() const;
    QPushButton *retryButton() const { return m_retry; }

signals:
    void retryRequested();

private:
    OrvatImageSpinner *m_spinner = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace orvat
