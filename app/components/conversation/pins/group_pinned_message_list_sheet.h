#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <any>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

// One row of the pin list.
struct GroupPinnedMessageListEntry
{
    QString pinId;
    QString title;    // the pin's preview
    QString subtitle; // the sender's shown name, may be empty
};

// What the user chose in the list; the sheet has closed by then.
struct GroupPinnedMessageListChoice
{
    enum class Kind { locate, unpin, unpinAll };
    Kind kind = Kind::locate;
    QString pinId; // empty for unpinAll
};

// The content of the pin list sheet: the header "置顶消息 (n)" with, for
// managers, "取消全部置顶"; then one tile per pin (its preview on at most two
// lines, the sender below) whose tap jumps to the message, with, for
// managers, a "取消置顶" button. Every choice closes the sheet around it with
// a GroupPinnedMessageListChoice.
class GroupPinnedMessageListSheet : public QWidget
{
    Q_OBJECT
public:
    // The most of the window's height the sheet takes.
    static constexpr qreal maxHeightFraction = 0.72;

    GroupPinnedMessageListSheet(const QList<GroupPinnedMessageListEntry> &entries, bool canManage,
                                QWidget *parent = nullptr);

    QLabel *header() const { return m_header; }
    // Null for viewers who do not manage pins.
    QPushButton *unpinAllButton() const { return m_unpinAll; }

private:
    void choose(GroupPinnedMessageListChoice choice);

    QLabel *m_header;
    QPushButton *m_unpinAll = nullptr;
};

// Shows the list in the kit's bottom sheet (the overlay takes `content`) and
// resolves with the choice, nothing when it was dismissed.
QCoro::Task<std::optional<GroupPinnedMessageListChoice>>
showGroupPinnedMessageList(const QWidget *context, GroupPinnedMessageListSheet *content);

// `text` on at most `lines` lines of `width` with `font`, an ellipsis ending
// the last one when the text runs on.
QStringList elidedLines(const QString &text, const QFont &font, int width, int lines);

} // namespace orvat
