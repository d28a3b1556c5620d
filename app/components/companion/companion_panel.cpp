/*
 * Stacks widgets in one column on a painted rounded card. Both factory functions start from an
 * empty panel and append through its two add methods, which differ only in whether the child keeps
 * its own width. The layout holds the only record of the children, so their order there is the
 * order on screen and in the returned list.
 */
#include "companion_panel.h"

#include "app/constants/orvat_colors.h"
#include "companion_section_title.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

CompanionPanel::CompanionPanel(const QList<QWidget *> &children, const QMargins &padding,
                               QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("companion-panel"));
    m_column->setContentsMargins(padding);
    m_column->setSpacing(gap);
    for (QWidget *child : children)
        addChild(child);
}

void CompanionPanel::addChild(QWidget *child)
{
    // Null children are skipped, so callers may pass optional widgets without checking them.
    if (child)
        m_column->addWidget(child, 0, Qt::AlignLeft);
}

void CompanionPanel::addFullWidthChild(QWidget *child)
{
    if (child)
        m_column->addWidget(child);
}

QList<QWidget *> CompanionPanel::panelChildren() const
{
    QList<QWidget *> children;
    for (int i = 0; i < m_column->count(); ++i) {
        if (QWidget *widget = m_column->itemAt(i)->widget())
            children.append(widget);
    }
    return children;
}

void CompanionPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(OrvatColors::surface);
    // The half-pixel inset centres the 1-pixel pen on whole pixels: a 100-wide panel strokes from
    // 0.5 to 99.5, which keeps the outline sharp and unclipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

CompanionPanel *companionPanelOf(const QList<QWidget *> &children)
{
    auto *panel = new CompanionPanel;
    for (QWidget *child : children) {
        // The record row is matched by its qualified class name, so renaming the class or its
        // namespace means changing this string too.
        if (qobject_cast<QAbstractButton *>(child) && !child->inherits("orvat::CompanionRecordRow"))
            panel->addChild(child);
        else
            panel->addFullWidthChild(child);
    }
    return panel;
}

CompanionPanel *companionSectionPanel(const QString &title, const QList<QWidget *> &rows)
{
    auto *panel = new CompanionPanel;
    if (!title.isEmpty())
        panel->addFullWidthChild(new CompanionSectionTitle(title));
    for (QWidget *row : rows)
        panel->addFullWidthChild(row);
    return panel;
}

} // namespace orvat
