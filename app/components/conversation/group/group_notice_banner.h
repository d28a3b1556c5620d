#pragma once

#include <QFrame>

class QLabel;

namespace orvat {

// The group's notice under the bar: an icon and the text on at most two
// lines, the second cut with an ellipsis, in a rounded box. Key
// "im_group_notice"; its accessible name is the whole notice.
class GroupNoticeBanner : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 2;

    explicit GroupNoticeBanner(QWidget *parent = nullptr);

    void setNotice(const QString &text);
    QString notice() const { return m_notice; }
    // What the text line shows now (with the line break and the ellipsis).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QString m_notice;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};

// `text` cut to `maxLines` lines of `width` px in `font`: the lines joined
// by line breaks, the last one ending in an ellipsis when text was left out.
QString elideToLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace orvat
