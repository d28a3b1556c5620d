/*
 * Shows an ordered list of works as rows and turns drags, key presses, accessible actions and
 * remove clicks into requests. A row never moves itself: it emits its own index and the wanted
 * one, the editor passes that on, and the order changes only when setWorks() is called with a new
 * list. setWorks() rebuilds all rows, because each row keeps the index and count it was built
 * with. A drag carries the row's index as text under kMime, and the editor's dropEvent() turns it
 * into the same move request.
 */
#include "featured_works_editor.h"

#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kMime = QStringLiteral("application/x-sorvane-featured-work");
constexpr int kCover = 52;

// The label has no parent yet; the layout it is added to hands it to the row.
QLabel *label(const QString &text, const OrvatTextStyle &style)
{
    auto *l = new OrvatLabel(text);
    l->setFont(style.font());
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, style.color);
    l->setPalette(palette);
    return l;
}

// The row's moves as accessible actions, so a screen reader offers them.
class FeaturedWorkRowAccessible : public QAccessibleWidget
{
public:
    // The role and name are fixed here, but the actions are asked of the row each time, so they
    // follow its editable state.
    explicit FeaturedWorkRowAccessible(FeaturedWorkRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem, row->title())
    {}

    QString text(QAccessible::Text t) const override
    {
        // The full title, although the visible label may show it shortened.
        if (t == QAccessible::Name)
            return row()->title();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return row()->moveNames() + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        // The names must match those moveNames() returns. moveUp() and moveDown() check the limits
        // again, so an action that no longer applies does nothing.
        if (name == QStringLiteral("上移"))
            row()->moveUp();
        else if (name == QStringLiteral("下移"))
            row()->moveDown();
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == QStringLiteral("上移"))
            return {QStringLiteral("Alt+Up")};
        if (name == QStringLiteral("下移"))
            return {QStringLiteral("Alt+Down")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    FeaturedWorkRow *row() const { return static_cast<FeaturedWorkRow *>(widget()); }
};

QAccessibleInterface *accessibleRowFactory(const QString &className, QObject *object)
{
    // The class name is the one from the meta-object, namespace included, and it is what makes the
    // cast valid. Returning null leaves other objects to the remaining factories.
    if (className == QLatin1String("orvat::FeaturedWorkRow") && object && object->isWidgetType())
        return new FeaturedWorkRowAccessible(static_cast<FeaturedWorkRow *>(object));
    return nullptr;
}

// A grip of three lines.
class DragHandle : public QWidget
{
public:
    DragHandle()
    {
        setFixedSize(24, 32);
        setCursor(Qt::OpenHandCursor);
        setToolTip(QStringLiteral("拖动排序"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Lines at y = 11, 16 and 21, centred in the 32 px height.
        for (int i = 0; i < 3; ++i)
            painter.drawLine(QPointF(6, 11 + i * 5), QPointF(18, 11 + i * 5));
    }
};

} // namespace

FeaturedWorksEditor::FeaturedWorksEditor(QString removeLabel, StatsLine statsLine, QWidget *parent)
    : QWidget(parent)
    , m_removeLabel(std::move(removeLabel))
    , m_statsLine(std::move(statsLine))
    , m_column(new QVBoxLayout(this))
{
    // The factory is global to the application, so it is installed once, with the first editor,
    // before that editor makes any row.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("featured-works-editor"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    setAcceptDrops(true);
}

// Replaces every row by new ones for `works`. m_statsLine is called once for each work, so it must
// hold a callable function.
void FeaturedWorksEditor::setWorks(const QList<CreatorFeaturedWork> &works)
{
    // Focus stays on the row that moved, wherever it went.
    qint64 focused = 0;
    for (FeaturedWorkRow *row : std::as_const(m_rows)) {
        if (row->hasFocus())
            focused = row->postId();
    }
    // Later: a row may be the one whose key press or button asked for this.
    for (FeaturedWorkRow *row : std::as_const(m_rows)) {
        // Until the event loop deletes them, the old rows must neither take up space in the layout
        // nor be seen.
        m_column->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (int i = 0; i < works.size(); ++i) {
        auto *row = new FeaturedWorkRow(i, int(works.size()), works[i], m_statsLine(works[i]),
                                        m_removeLabel, this);
        row->setEditable(m_editable);
        connect(row, &FeaturedWorkRow::moveRequested, this, &FeaturedWorksEditor::moveRequested);
        // Copied for the lambda, which outlives `works`. The post's id still names the right work
        // after a reorder, unlike an index.
        const qint64 postId = works[i].postId;
        connect(row->removeButton(), &QAbstractButton::clicked, this,
                [this, postId] { emit removeRequested(postId); });
        m_column->addWidget(row);
        m_rows.append(row);
        if (focused == postId)
            row->setFocus(Qt::OtherFocusReason);
    }
}

void FeaturedWorksEditor::setEditable(bool editable)
{
    // Kept as well as passed on, so rows built by a later setWorks() start in the same state.
    m_editable = editable;
    for (FeaturedWorkRow *row : std::as_const(m_rows))
        row->setEditable(editable);
}

// The first row whose middle lies below `y`, or the last row when `y` is below every middle.
int FeaturedWorksEditor::dropIndexAt(int y) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (y < m_rows[i]->geometry().center().y())
            return i;
    }
    return int(m_rows.size()) - 1;
}

void FeaturedWorksEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // Only this editor's row format is accepted, and only while editing is on.
    if (m_editable && event->mimeData()->hasFormat(kMime))
        event->acceptProposedAction();
}

void FeaturedWorksEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_editable && event->mimeData()->hasFormat(kMime))
        event->acceptProposedAction();
}

void FeaturedWorksEditor::dropEvent(QDropEvent *event)
{
    // Checked again, because editing can be switched off while the drag is under way.
    if (!m_editable || !event->mimeData()->hasFormat(kMime))
        return;
    const int from = event->mimeData()->data(kMime).toInt();
    int to = dropIndexAt(event->position().toPoint().y());
    // `to` is the index the row has after the move, and taking it out shifts the rows below it up
    // by one. With three rows, dragging row 0 to between the middles of rows 1 and 2 finds 2 and
    // becomes 1; below the middle of row 2 it stays 2.
    if (to > from && to < m_rows.size() &&
        event->position().y() < m_rows[to]->geometry().center().y())
        --to;
    event->acceptProposedAction();
    // Dropping a row on its own place asks for nothing.
    if (from != to)
        emit moveRequested(from, to);
}

// Index and count are fixed for the row's lifetime and decide which moves it offers.
FeaturedWorkRow::FeaturedWorkRow(int index, int count, const CreatorFeaturedWork &work,
                                 const QString &stats, const QString &removeLabel, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_count(count)
    , m_postId(work.postId)
    , m_title(work.title)
    , m_remove(new QPushButton(QStringLiteral("移除")))
    , m_handle(new DragHandle)
{
    setObjectName(QStringLiteral("featured-work-row"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(stats);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 6, 8);
    row->setSpacing(10);
    auto *cover = new OrvatNetworkImage(work.coverUrl);
    cover->setFixedSize(kCover, kCover);
    cover->setAccessibleName(QStringLiteral("封面"));
    row->addWidget(cover);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = label(work.title, OrvatTextStyle{14, 600, OrvatColors::text});
    title->setObjectName(QStringLiteral("featured-work-title"));
    title->setMinimumWidth(40);
    // With the width hint ignored, a long title cannot widen the row; the label takes the space
    // that is left.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Must come after label() has set the font, as the cut at 360 px is measured with it. m_title
    // keeps the whole title.
    title->setText(title->fontMetrics().elidedText(work.title, Qt::ElideRight, 360));
    texts->addWidget(title);
    texts->addWidget(label(stats, OrvatTextStyles::bodySmall));
    row->addLayout(texts, 1);
    m_remove->setObjectName(QStringLiteral("featured-work-remove"));
    m_remove->setToolTip(removeLabel);
    m_remove->setAccessibleName(removeLabel);
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent;"
                                           " border: none; padding: 4px 8px; }")
                                .arg(OrvatColors::error.name()));
    row->addWidget(m_remove);
    row->addWidget(m_handle);
}

// Read by the accessible interface. Of three rows the first offers only "下移", the middle one both
// and the last only "上移"; a single row offers none.
QStringList FeaturedWorkRow::moveNames() const
{
    QStringList names;
    if (!m_editable)
        return names;
    if (m_index > 0)
        names << QStringLiteral("上移");
    if (m_index + 1 < m_count)
        names << QStringLiteral("下移");
    return names;
}

void FeaturedWorkRow::moveUp()
{
    // The same conditions as in moveNames(), needed here because the keyboard calls this directly.
    if (m_editable && m_index > 0)
        emit moveRequested(m_index, m_index - 1);
}

void FeaturedWorkRow::moveDown()
{
    if (m_editable && m_index + 1 < m_count)
        emit moveRequested(m_index, m_index + 1);
}

void FeaturedWorkRow::setEditable(bool editable)
{
    m_editable = editable;
    m_remove->setEnabled(editable);
    m_handle->setEnabled(editable);
}

void FeaturedWorkRow::mousePressEvent(QMouseEvent *event)
{
    // Only a press on the handle can start a drag; (-1, -1) marks a press anywhere else. Both
    // positions are in the row's coordinates, as the handle is its direct child.
    m_pressAt = m_handle->geometry().contains(event->position().toPoint())
                    ? event->position().toPoint()
                    : QPoint(-1, -1);
    QWidget::mousePressEvent(event);
}

void FeaturedWorkRow::mouseMoveEvent(QMouseEvent *event)
{
    // Waits for the platform's drag distance, so a shaky click is no drag. With a distance of 10,
    // moving 6 right and 5 down (11) starts it, while 4 and 5 (9) does not.
    if (!m_editable || m_pressAt.x() < 0 || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressAt).manhattanLength() <
            QApplication::startDragDistance())
        return;
    // Cleared first, so one press starts at most one drag.
    m_pressAt = QPoint(-1, -1);
    auto *mime = new QMimeData;
    // Decimal text, read back with toInt() in dropEvent().
    mime->setData(kMime, QByteArray::number(m_index));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // Blocks until the drag ends while events go on being handled. The drop can make the owner
    // call setWorks() and retire this row meanwhile, so nothing may touch the row after this call.
    drag->exec(Qt::MoveAction);
}

void FeaturedWorkRow::keyPressEvent(QKeyEvent *event)
{
    // The key is used up even when the row is already at that end and moveUp() does nothing.
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_Up) {
        moveUp();
        return;
    }
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_Down) {
        moveDown();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeaturedWorkRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, hasFocus() ? 2 : 1));
    painter.setBrush(OrvatColors::surface);
    // Moved in by 1 px so that the 2 px focus outline fits inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

void FeaturedWorkRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The outline's colour and width depend on hasFocus(), so gaining or losing focus needs a
    // repaint.
    update();
}

void FeaturedWorkRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace orvat
