#pragma once

#include "app/components/common/text/orvat_label.h"
#include "notification_presentation.h"

#include <QLabel>
#include <optional>

namespace orvat {

// A notification's summary in the body style, its emphasis terms in bold.
// With a line limit, text beyond the last line ends in an ellipsis; without
// one, what has no room is clipped. Assistive technology reads the whole
// summary whatever is shown.
class NotificationMessageText : public OrvatLabel
{
    Q_OBJECT
public:
    explicit NotificationMessageText(const NotificationItem &item,
                                     std::optional<int> maxLines = std::nullopt,
                                     QWidget *parent = nullptr);

    void setItem(const NotificationItem &item);
    void setMaxLines(std::optional<int> maxLines);
    std::optional<int> maxLines() const { return m_maxLines; }
    // Lets the user select and copy the text (the details dialog).
    void setSelectable(bool selectable);

    const QList<NotificationTextRun> &runs() const { return m_runs; }
    QString plainText() const;

    // The runs as the label's rich text.
    static QString richTextOf(const QList<NotificationTextRun> &runs);
    // The runs cut so that they fit `maxLines` lines of `width` in `base`
    // (emphasis one weight bolder), the last one ending in "…".
    static QList<NotificationTextRun> fitRuns(const QList<NotificationTextRun> &runs,
                                              const QFont &base, qreal width, int maxLines);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateText();

    QList<NotificationTextRun> m_runs;
    std::optional<int> m_maxLines;
    int m_fittedWidth = -1;
};

} // namespace orvat
