#pragma once

#include "app/constants/orvat_text_styles.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvat {

class OrvatIconButton;

// The app bar's refresh button of the history pages, named by `tooltip`.
OrvatIconButton *companionHistoryRefreshButton(const QString &tooltip);

// A block on a light tint, rounded, its children one under the other: the
// detail page's header and its appeal cards.
class CompanionHistoryTint : public QWidget
{
public:
    explicit CompanionHistoryTint(const QColor &tint, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    QVBoxLayout *m_column;
};

// A thin rule between an appeal's reason and its outcome.
QWidget *companionHistoryDivider();

} // namespace orvat
