#pragma once

#include <QByteArray>
#include <QList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QPushButton;

namespace orvat {

class PostImageSortModel;

// One image as the sort sheet lists it.
struct PostSortableImage
{
    int id = 0;
    QByteArray bytes;
};

// The content of the image sort sheet: "图片排序" with "完成", the hint, and
// one row per image (thumbnail, "图片 n", up and down buttons, a drag
// handle). Buttons, drags and Ctrl+Up/Down all go through moveImage().
class PostImageSortSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kHeightFraction = 0.7;

    explicit PostImageSortSheet(QList<PostSortableImage> images, QWidget *parent = nullptr);
    ~PostImageSortSheet() override;

    // Takes the image at `from` and inserts it at `to`; ignored when `to` is
    // outside the list or equal to `from`.
    void moveImage(int from, int to);
    QList<int> order() const;
    // Closes the sheet with order().
    void finish();

    QListView *list() const { return m_list; }
    QPushButton *doneButton() const { return m_done; }
    int currentRow() const;

signals:
    void orderChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PostImageSortModel *m_model;
    QListView *m_list;
    QPushButton *m_done;
    QLabel *m_title;
    QLabel *m_hint;
};

// Shows the sheet (the overlay takes `content`) at most 70 % of the window's
// height; the ids in the new order after "完成", nothing when dismissed.
QCoro::Task<std::optional<QList<int>>> showPostImageSortSheet(const QWidget *context,
                                                              PostImageSortSheet *content);

} // namespace orvat
