#pragma once

#include "app/viewmodels/conversation/mention_controller.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvat {

// What the page hands the member panel: whether an "@" query is active, the
// search's state and what a pick or a retry does.
struct ConversationMentionPanelInputs
{
    bool visible = false;
    bool loading = false;
    QList<ConversationMentionCandidate> candidates;
    std::optional<QString> error;
    std::function<void(const ConversationMentionCandidate &)> onSelected;
    std::function<void()> onRetry;
};

// "群主" for an owner, "管理员" for an admin, nothing for others.
QString mentionRoleBadge(const QString &role);

// The member list shown above the composer while an "@" is typed: at most
// 240 high; a spinner while the first results load, "成员加载失败" with
// "重试" after a failure, "没有匹配的群成员" for no match, else one 54-px row
// per member (round avatar, shown name on up to two lines, role badge).
class ConversationMentionPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ConversationMentionPanel(QWidget *parent = nullptr);

    void setInputs(ConversationMentionPanelInputs inputs);
    const ConversationMentionPanelInputs &inputs() const { return m_inputs; }

    // The buttons of the member rows, in order (empty unless listed).
    QList<QPushButton *> rows() const { return m_rows; }
    QPushButton *retryButton() const { return m_retry; }
    QString statusText() const;

    QSize sizeHint() const override;

private:
    void rebuildRows();

    ConversationMentionPanelInputs m_inputs;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_listHost = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_retry = nullptr;
    QList<QPushButton *> m_rows;
};

} // namespace orvat
