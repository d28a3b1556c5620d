#pragma once

#include "app/models/im/im_conversation_key.h"
#include "app/viewmodels/messages/message_search_rules.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orvat {

class MessageSearchImageGrid;
class MessageSearchResultList;
struct MessageSearchResultRow;
class MessagesStatusPanel;
class MineDetailScaffold;
class OrvatInputField;
class ProviderContainer;
class RecentMessageSearchState;

// "查找聊天记录": searches what this device can read of one conversation's
// history. The field filters what is loaded; the chips pick all, pictures
// (by day, three a row) or files; older history comes in by scrolling to the
// end or with the button under the results. Shown over the window; back
// (the button, Escape) closes it.
class RecentMessageSearchPage : public QWidget
{
    Q_OBJECT
public:
    RecentMessageSearchPage(ProviderContainer &container, ImConversationKey conversation,
                            QWidget *parent = nullptr);
    ~RecentMessageSearchPage() override;

    RecentMessageSearchState *state() const { return m_state.get(); }
    // The zone of time labels and days (tests pin it).
    void setTimeZone(const QTimeZone &zone);

    MineDetailScaffold *scaffold() const { return m_scaffold; }
    OrvatInputField *searchField() const { return m_search; }
    QLineEdit *searchEdit() const;
    QAbstractButton *clearButton() const { return m_clear; }
    // "全部", "图片", "文件".
    const QList<QPushButton *> &filterChips() const { return m_chips; }
    QLabel *headingLabel() const { return m_heading; }
    QProgressBar *progressBar() const { return m_progress; }
    MessagesStatusPanel *statusPanel() const { return m_status; }
    MessageSearchResultList *resultList() const { return m_list; }
    MessageSearchImageGrid *imageGrid() const { return m_grid; }
    QPushButton *footerButton() const { return m_footerButton; }
    QLabel *footerLabel() const { return m_footerLabel; }
    // The results area's page shown now (blank, status, list or grid).
    QWidget *shownArea() const;

private:
    void refresh();
    void followDisplayNames();
    MessageSearchResultRow rowOf(const ImMessage &message, const QString &keyword) const;

    ProviderContainer &m_container;
    std::unique_ptr<RecentMessageSearchState> m_state;

    MineDetailScaffold *m_scaffold = nullptr;
    QWidget *m_content = nullptr;
    OrvatInputField *m_search = nullptr;
    QAbstractButton *m_clear = nullptr;
    QList<QPushButton *> m_chips;
    QLabel *m_heading = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_blank = nullptr;
    MessagesStatusPanel *m_status = nullptr;
    MessageSearchResultList *m_list = nullptr;
    MessageSearchImageGrid *m_grid = nullptr;
    QPushButton *m_footerButton = nullptr;
    QLabel *m_footerLabel = nullptr;
    QMetaObject::Connection m_names;
    bool m_refreshing = false;
};

} // namespace orvat
