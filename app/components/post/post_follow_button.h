#pragma once

#include <QPushButton>

namespace orvat {

class OrvatImageSpinner;

// "关注" or "已关注". While busy the label stays in place, fully transparent,
// under a small spinner in the text colour, so the button never changes
// width; a busy button takes no press and says so to assistive technology.
// The owner decides what a press (clicked()) does and sets the new state.
class PostFollowButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PostFollowButton(QWidget *parent = nullptr);

    void setFollowing(bool following);
    void setBusy(bool busy);
    bool following() const { return m_following; }
    bool busy() const { return m_busy; }

    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    OrvatImageSpinner *m_spinner;
    bool m_following = false;
    bool m_busy = false;
    // The state the spinner's colour was made for.
    bool m_spinnerFollowing = false;
};

} // namespace orvat
