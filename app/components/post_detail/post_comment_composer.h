#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;

namespace orvat {

class OrvatImageSpinner;

// The composer's text field: plain text, at most `maxLength` UTF-16 units,
// growing with its text up to `maxLines` lines. Enter sends, Shift+Enter
// breaks the line, and Enter while an input method is composing only commits
// the composition.
class CommentComposerEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int maxLength = 1000;

    explicit CommentComposerEdit(QWidget *parent = nullptr);

    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // The height the field wants for its text, at most `maxLines` lines.
    int wantedHeight() const;
    bool composing() const { return !m_preedit.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void limitLength();
    int lineHeight() const;

    int m_maxLines = 4;
    QString m_preedit;
    bool m_limiting = false;
};

// Below the thread, also in the comments sheet: the reply banner ("回复 " +
// name, closed by "取消回复"), the text field ("写下你的评论..." or
// "回复评论...") and the send button, enabled for a non-blank text while
// nothing is being sent, with a small spinner while sending.
class PostCommentComposer : public QWidget
{
    Q_OBJECT
public:
    explicit PostCommentComposer(QWidget *parent = nullptr);

    void setReplyTarget(const std::optional<QString> &name);
    void setSubmitting(bool submitting);
    void setMaxLines(int lines);

    QString text() const;
    void clearText();
    void focusEditor();

    CommentComposerEdit *editor() const { return m_edit; }
    QAbstractButton *sendButton() const { return m_send; }
    QAbstractButton *cancelReplyButton() const { return m_cancel; }
    QWidget *replyBanner() const { return m_banner; }
    QString replyBannerText() const;

signals:
    // The text as typed; the thread trims and checks it.
    void sendRequested(const QString &text);
    void cancelReplyRequested();
    void heightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void send();

    QWidget *m_banner;
    QLabel *m_bannerText;
    QAbstractButton *m_cancel;
    CommentComposerEdit *m_edit;
    QAbstractButton *m_send;
    OrvatImageSpinner *m_spinner;
    bool m_submitting = false;
    bool m_replying = false;
};

} // namespace orvat
