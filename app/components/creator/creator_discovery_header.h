#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;

namespace orvat {

class OrvatIconButton;

// The header of the creator screens: a back button in a 48 x 48 box on the
// left, the title (after an optional 22 px icon) over the subtitle in the
// middle, and a 48 x 48 box on the right holding `trailing` (empty without
// one), so the title stays centred. The header takes ownership of
// `trailing`. Its height follows its text at the widget's font.
class CreatorDiscoveryHeader : public QWidget
{
    Q_OBJECT
public:
    CreatorDiscoveryHeader(QString title, QString subtitle, QIcon titleIcon = {},
                           QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    OrvatIconButton *backButton() const { return m_back; }
    QWidget *trailing() const { return m_trailing; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *subtitleLabel() const { return m_subtitleLabel; }

signals:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyFonts();

    QString m_title;
    QString m_subtitle;
    OrvatIconButton *m_back;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel;
    QLabel *m_subtitleLabel;
    QWidget *m_trailing;
    QIcon m_titleIcon;
};

} // namespace orvat
