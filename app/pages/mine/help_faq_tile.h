#pragma once

#include "app/components/common/buttons/focus_ring_button.h"
#include "help_faq.h"

#include <QWidget>

class QLabel;

namespace orvat {

// The question row of an FAQ tile: the question and a chevron. Screen
// readers meet it as a button that is expandable and expanded or collapsed.
class HelpFaqHeader : public FocusRingButton
{
    Q_OBJECT
public:
    explicit HelpFaqHeader(const QString &question, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect textRect(int width) const;

    QString m_question;
    bool m_expanded = false;
};

// One common question: the question row, and under it the answer while open.
class HelpFaqTile : public QWidget
{
    Q_OBJECT
public:
    explicit HelpFaqTile(const HelpFaqEntry &entry, QWidget *parent = nullptr);

    const HelpFaqEntry &entry() const { return m_entry; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    HelpFaqHeader *header() const { return m_header; }
    QLabel *answer() const { return m_answer; }

private:
    HelpFaqEntry m_entry;
    HelpFaqHeader *m_header;
    QLabel *m_answer;
};

} // namespace orvat
