#pragma once

#include "app/components/common/paged_list/painted_row_list.h"
#include "app/models/companion/companion_message.h"

namespace orvat {

// One row of the message list: a message with the sender line it shows, or
// one of the list's own rows.
struct CompanionMessageRow
{
    enum class Kind {
        Latest,  // "返回最新消息", above an earlier page
        Message, // a bubble
        Empty,   // the page holds no message
        Earlier, // "查看更早消息", below a page that has an older one
    };
    Kind kind = Kind::Message;
    CompanionMessage message;
    bool own = false;
    QString sender; // "我", or the name the sender shows

    friend bool operator==(const CompanionMessageRow &, const CompanionMessageRow &) = default;
};

// The rows read as their text to assistive technology: a message as its
// sender, text and time, the list's own rows as their labels.
class CompanionMessageModel : public PaintedRowModel<CompanionMessageRow>
{
public:
    using PaintedRowModel::PaintedRowModel;

    static QString labelOf(const CompanionMessageRow &row);

protected:
    QString rowText(int row) const override { return labelOf(*rowAt(row)); }
    QString footerText(Footer) const override { return {}; }
};

// The messages of one page as painted bubbles: the user's own on the right
// filled in the accent colour, the others' on the left outlined, each at
// most 86 % of the width, its sender above and its time below. A click or
// Enter on "返回最新消息" or "查看更早消息" asks for that page; the wheel
// turned up past the top, or F5, asks for a refresh.
class CompanionMessageListView : public PaintedRowListView
{
    Q_OBJECT
public:
    static constexpr qreal maxBubbleShare = 0.86;
    static constexpr int sideInset = 16;

    explicit CompanionMessageListView(QWidget *parent = nullptr);

    CompanionMessageModel *messageModel() const { return m_model; }
    void setRows(QList<CompanionMessageRow> rows);
    // The bubble of the row in view coordinates (empty for other rows).
    QRect bubbleRect(int row) const;

signals:
    void latestRequested();
    void earlierRequested();

protected:
    void activateItem(int row) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Delegate;
    CompanionMessageModel *m_model;
    Delegate *m_delegate;
};

} // namespace orvat
