#pragma once

#include <QAbstractButton>
#include <optional>

namespace orvat {

class PostCardText;

// The card every post list shows a post in: the author line, the title, the
// body, the media, a footnote and the action row, stacked on a white card
// with a rounded border. The whole card is one tap target (mouse, Enter,
// Space and the accessible press); the parts it holds keep their own taps.
// Texts are set apart from the parts so a pooled row can move to another
// post by setting new ones.
class PostFeedCard : public QAbstractButton
{
    Q_OBJECT
public:
    // The card takes the three parts; any of them may be null.
    PostFeedCard(QWidget *header, QWidget *media, QWidget *actions, QWidget *parent = nullptr);
    ~PostFeedCard() override;

    // Blank texts are not shown; shown ones are trimmed, the title on at most
    // two lines, the body on three and the footnote on one, cut with "…".
    void setTexts(QString title, QString body, std::optional<QString> footnote);

    QWidget *header() const { return m_header; }
    QWidget *media() const { return m_media; }
    QWidget *actions() const { return m_actions; }
    // The texts as shown (trimmed), empty when hidden.
    QString titleText() const;
    QString bodyText() const;
    QString footnoteText() const;
    bool titleShown() const;
    bool bodyShown() const;
    bool footnoteShown() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Places the parts top to bottom; the height they take at `width`.
    int arrange(int width, bool place) const;
    void relayout();
    void refreshAccessibleName();

    QWidget *m_header;
    QWidget *m_media;
    QWidget *m_actions;
    PostCardText *m_title;
    PostCardText *m_body;
    PostCardText *m_footnote;
    bool m_focusRing = false;
};

} // namespace orvat
