#pragma once

#include "app/models/im/im_reply_reference.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace orvat {

// The name a reply is shown under: the app-wide name of the sender's IM id,
// falling back to the reference's trimmed sender name, then to the IM id.
QString composerReplySenderName(const QObject *context, const ImReplyReference &reply);

// "回复 " and the replied sender's name over one line of the replied message,
// with a close button "取消回复".
class ComposerReplyBar : public QWidget
{
    Q_OBJECT
public:
    explicit ComposerReplyBar(QWidget *parent = nullptr);

    void setReply(const ImReplyReference &reply);
    QString titleText() const;
    QString previewText() const;
    QToolButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();

    ImReplyReference m_reply;
    QLabel *m_title = nullptr;
    QLabel *m_preview = nullptr;
    QToolButton *m_cancel = nullptr;
    QMetaObject::Connection m_namesChanged;
};

} // namespace orvat
