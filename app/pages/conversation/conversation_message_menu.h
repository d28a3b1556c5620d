#pragma once

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/models/im/im_message.h"
#include "app/viewmodels/conversation/conversation_menu_entries.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace orvat {

class ConversationMessageActionOverlayController;
class ConversationMessageTimeline;
class ConversationPageState;

// The chat page's message actions as the user meets them: the action grid at
// a pressed bubble, the file dialog, copying, replying, locating a replied
// message, recalling, deleting, saving and opening. The state decides and
// does the work; this object joins it to the timeline and the widgets.
class ConversationMessageMenu : public QObject
{
    Q_OBJECT
public:
    ConversationMessageMenu(QWidget *page, ConversationPageState *state,
                            ConversationMessageTimeline *timeline);
    ~ConversationMessageMenu() override;

    // What other parts of the page do; an entry whose callback is unset does nothing.
    std::function<void(const QUrl &)> openLink;
    std::function<void(const QUrl &)> copyLink;
    std::function<void(const ImMessagePtr &)> reportMessage;
    std::function<void(const ImMessagePtr &)> showReadMembers;

    // Opens the grid at `anchor` (global), or closes any grid when the
    // message offers nothing.
    void showMessageActions(const ImMessagePtr &message, const QRect &anchor,
                            std::optional<QUrl> link = std::nullopt);
    void run(ConversationMessageActionId action, const ImMessagePtr &message,
             const std::optional<QUrl> &link);
    // The file dialog's "打开": a launcher or script is never run.
    void openFile(const ImMessagePtr &message);
    // "文件": the name and size, "关闭", "打开" and "保存文件"; one at a time.
    void showFileDetails(const ImMessagePtr &message);

    ConversationMessageActionOverlayController *overlay() const { return m_overlay; }
    // The file dialog while it is open (tests).
    OrvatAlertDialog *fileDialog() const { return m_fileDialog; }

private:
    void showLinkMenu(const QUrl &url, const QPoint &globalPosition);
    void pushRoute(const QString &path);

    QPointer<QWidget> m_page;
    QPointer<ConversationPageState> m_state;
    QPointer<ConversationMessageTimeline> m_timeline;
    ConversationMessageActionOverlayController *m_overlay;
    QPointer<OrvatAlertDialog> m_fileDialog;
    bool m_fileDialogShown = false;
};

// "<name, or 附件>\n<bytes/1024 with one decimal> KB"
QString fileDetailsText(const ImFileContent &file);

} // namespace orvat
