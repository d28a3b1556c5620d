#pragma once

#include "orvat_dialog.h"

#include <QIcon>
#include <QList>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class OverflowRowLayout;

enum class OrvatDialogTone {
    Normal,      // brand green accent
    Destructive, // red accent
};

// The standard alert: from top to bottom an optional icon in a tinted circle,
// the title, the content, all centred, then the actions in one row, each
// taking an equal share; when a label does not fit its share the actions go
// one above the other instead, each the full width. Push buttons among the
// actions are restyled alike, with one text style: the last one filled in the
// accent colour (the default action, which Enter presses and which has the
// focus when the dialog opens), the others outlined. Other action widgets are
// shown as they are. Tab moves between the actions.
class OrvatAlertDialog : public OrvatDialog
{
    Q_OBJECT
public:
    explicit OrvatAlertDialog(QWidget *parent = nullptr);
    OrvatAlertDialog(const QString &title, const QString &content, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // The dialog takes `title`; null removes the title.
    void setTitleWidget(QWidget *title);
    QWidget *titleWidget() const { return m_title; }
    void setContentText(const QString &content);
    // The dialog takes `content`; null removes the content.
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_contentWidget; }

    // The dialog takes the widgets; earlier actions are deleted.
    void setActions(const QList<QWidget *> &actions);
    // Appends a button that closes the dialog with `value`.
    QPushButton *addAction(const QString &label, std::any value = {});
    QList<QWidget *> actions() const { return m_actions; }
    // The last action when it is a button.
    QAbstractButton *defaultAction() const;

    void setTone(OrvatDialogTone tone);
    OrvatDialogTone tone() const { return m_tone; }
    // Red for destructive dialogs, else brand green.
    QColor accentColor() const;

    // Shows the icon circle: `icon`, or the tone's default glyph when null.
    void setShowIcon(bool show);
    bool showsIcon() const { return m_showIcon; }
    void setIcon(const QIcon &icon);

    // A question offering three or more answers has no obvious "no answer":
    // a stray click beside it answers nothing; Escape still backs out.
    bool closesOnAClickBeside() const override { return m_actions.size() < 3; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void presented() override;

private:
    class IconBadge;

    void rebuild();
    void styleActions();
    void restyleAction(QPushButton *button);

    QWidget *m_body;
    QVBoxLayout *m_column;
    IconBadge *m_badge;
    QWidget *m_title = nullptr;
    QWidget *m_contentWidget = nullptr;
    QWidget *m_actionRow;
    OverflowRowLayout *m_actionLayout;
    QList<QWidget *> m_actions;
    OrvatDialogTone m_tone = OrvatDialogTone::Normal;
    QIcon m_icon;
    bool m_showIcon = false;
};

} // namespace orvat
