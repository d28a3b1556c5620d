#pragma once

#include <QAbstractButton>
#include <QString>

namespace orvat {

class CreatorCardText;
class OrvatNetworkImage;
class PostFollowButton;

// What one featured creator card shows.
struct HallCreatorCardContent
{
    QString name;
    QString tag;
    QString intro;
    QString avatarUrl;
    bool following = false;
    // False for the viewer's own creator: the button's box stays, empty.
    bool showFollow = true;

    friend bool operator==(const HallCreatorCardContent &, const HallCreatorCardContent &) = default;
};

// A featured creator: 144 wide, the avatar with its badge, the name, the tag
// pill, two lines of intro and the follow button's box, all on one tap
// target. Every card of a row is as high as preferredHeight(), whether it
// shows the button or not.
class HallCreatorCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 144;
    static constexpr int avatarSide = 56;
    static constexpr int minimumButtonHeight = 32;

    explicit HallCreatorCard(QWidget *parent = nullptr);
    explicit HallCreatorCard(HallCreatorCardContent content, QWidget *parent = nullptr);
    ~HallCreatorCard() override;

    void bind(HallCreatorCardContent content);
    const HallCreatorCardContent &content() const { return m_content; }

    // The card's height at the text scale of `context` (1 without one): the
    // fixed parts and the measured lines of the name, the tag, two of intro
    // and the button.
    static int preferredHeight(const QWidget *context);
    // The follow button's box at the text scale of `context`, never below 32.
    static int buttonHeight(const QWidget *context);

    PostFollowButton *followButton() const { return m_follow; }
    OrvatNetworkImage *avatar() const { return m_avatar; }
    QString nameText() const;
    QString tagText() const;
    QString introText() const;
    QRect buttonBox() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void followRequested();
    void openRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void relayout();
    void refresh();

    HallCreatorCardContent m_content;
    OrvatNetworkImage *m_avatar;
    QWidget *m_badge;
    CreatorCardText *m_name;
    CreatorCardText *m_tag;
    CreatorCardText *m_intro;
    PostFollowButton *m_follow;
    bool m_focusRing = false;
};

} // namespace orvat
