#pragma once

#include <QTextBrowser>
#include <QUrl>

namespace orvat {

// Shows the HTML it is given and nothing else: no resource is loaded from the
// network or the file system (only data: URLs inside the HTML), no script runs,
// and no link is followed. A clicked link is announced, resolved against the
// base URL, and left to whoever listens.
class HtmlView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HtmlView(QWidget *parent = nullptr);

    void showHtml(const QString &html, const QUrl &baseUrl);

    QVariant loadResource(int type, const QUrl &name) override;

signals:
    void linkActivated(const QUrl &url);

private:
    void onAnchorClicked(const QUrl &link);

    QUrl m_baseUrl;
};

} // namespace orvat
