#pragma once

#include <QScrollArea>

class QPushButton;

namespace orvat {

// A centred, scrollable notice of the legal pages (padding 24): the text in
// the secondary text colour and, when a retry is offered, a "重试" text
// button below it.
class LegalNotice : public QScrollArea
{
    Q_OBJECT
public:
    enum class Retry { None, Offered };

    explicit LegalNotice(const QString &text, Retry retry = Retry::None, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QPushButton *retryButton() const { return m_retry; }

signals:
    void retryRequested();

private:
    QString m_text;
    QPushButton *m_retry = nullptr;
};

// A centred progress mark, for pages that are loading.
QWidget *legalLoadingView();

} // namespace orvat
