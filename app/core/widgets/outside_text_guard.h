#pragma once

#include <QObject>
#include <QTextDocument>

namespace orvat {

// The app-wide half of "text from outside is plain text", for the places Qt
// decides on its own whether a text is markup:
// - tooltips: Qt shows one as rich text when it looks like markup, so every
//   tooltip (a widget's, or a list row's Qt::ToolTipRole) is shown escaped,
//   as the plain text it holds; toolTip() itself stays as set, for assistive
//   technology;
// - documents: no document loads a resource, so a picture path in markup that
//   slipped through ("<img src=\"/dev/zero\">") is never read from the disk;
//   every image stays a blank pixel.
// Labels are plain by themselves (OrvatLabel). The theme installs one guard
// for the application's life; a test makes its own, removed with it.
class OutsideTextGuard : public QObject
{
    Q_OBJECT
public:
    explicit OutsideTextGuard(QObject *parent = nullptr);
    ~OutsideTextGuard() override;

    // What the guard answers a document asking for `url`.
    static QVariant refusedResource(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextDocument::ResourceProvider m_previousProvider;
};

} // namespace orvat
