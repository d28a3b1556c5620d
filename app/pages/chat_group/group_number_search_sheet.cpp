/*
 * Builds the find-by-number bottom sheet and turns its outcome into an optional group id. The
 * typed text goes from the field to a GroupNumberSearch, whose changed signal redraws the button,
 * the error line and the result card from one place. Clicking the card closes the overlay with the
 * id, which the coroutine at the end unpacks from a std::any. Closing the sheet in another way
 * yields no id.
 */
#include "group_number_search_sheet.h"

#include "app/components/chat_group/group_composite_avatar.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/chat_group/group_number_search.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Wraps by default; a caller that wants a single line switches wrapping off afterwards, as
// ResultCard does for the name. The colour goes into a copy of the palette, which then has to be
// set back to take effect.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The group found: its picture, name and standing, a chevron; one button.
class ResultCard : public QPushButton
{
public:
    explicit ResultCard(QWidget *parent)
        : QPushButton(parent)
        , m_avatar(new GroupCompositeAvatar({}, 48, this))
        , m_name(textLabel(QString(), orvatFont(16, 600), OrvatColors::text, this))
        , m_detail(textLabel(QString(), orvatFont(13), OrvatColors::secondaryText, this))
    {
        setObjectName(QStringLiteral("group-code-search-result"));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        m_name->setWordWrap(false);
        // The children let the mouse through, so a press on the picture or on either text lands on
        // the button itself and counts as a click on the card.
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        // The wide right margin is kept free for the chevron, which paintEvent() draws from 23 to
        // 18 pixels off the right edge; with 34 the text ends 11 pixels before it.
        row->setContentsMargins(14, 12, 34, 12);
        row->setSpacing(12);
        row->addWidget(m_avatar, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(m_name);
        column->addWidget(m_detail);
        row->addLayout(column, 1);
    }

    // Fills the card and shows it. With 12 members the detail starts with "12 人 · ", then the
    // viewer's standing, then the hint on a second line.
    void present(const ChatGroupSummary &group)
    {
        m_avatar->setLook({group.avatarMembers, group.avatarUrl, QString()});
        m_name->setText(group.name);
        m_detail->setText(QString::number(group.memberCount) + QStringLiteral(" 人 · ") +
                          groupNumberResultStatus(group) + QStringLiteral("\n查看社群详情"));
        // The button has no text of its own, only child labels, so a screen reader needs the name
        // and detail joined here. It is built after both labels are set.
        setAccessibleName(m_name->text() + QStringLiteral("，") + m_detail->text());
        setVisible(true);
    }

    // QPushButton works out its size from its own text and icon, which are empty here; asking the
    // layout makes room for the child widgets instead.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Replaces the button's painting entirely without calling the base, so focus and hover have to
    // be shown here: focus by the border colour, hover by the fill.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, 1));
        painter.setBrush(underMouse() ? OrvatColors::pageBackground : OrvatColors::surface);
        // The half-pixel inset centres the one-pixel border inside the widget; on the bare
        // rectangle half of the line would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // The chevron.
        const QPointF tip(width() - 18, height() / 2.0);
        painter.setPen(
            QPen(OrvatColors::secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // In a card 72 high the tip is at y 36 and the arms start at y 30 and 42, five pixels to
        // its left.
        painter.drawPolyline(QList<QPointF>{tip + QPointF(-5, -6), tip, tip + QPointF(-5, 6)});
    }

private:
    GroupCompositeAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_detail;
};

// Creates the sheet's widgets first and the search last, then ties them together by signals.
// Everything is parented to the content widget, so the search and its connections end with the
// sheet.
QWidget *searchContent(QWidget *sheet, OrvatTextController *controller,
                       std::function<bool()> current,
                       std::shared_ptr<GroupDiscoveryRepository> repository)
{
    auto *content = new QWidget(sheet);
    content->setObjectName(QStringLiteral("group-code-search-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 24);
    column->setSpacing(12);

    auto *title = textLabel(QStringLiteral("按群号查找"), OrvatTextStyles::titleMedium.font(),
                            OrvatColors::text, content);
    column->addWidget(title);
    column->addWidget(textLabel(
        QStringLiteral("输入完整群号。仅展示群主已允许被查找的社群，加入仍需遵循群内规则。"),
        orvatFont(13), OrvatColors::secondaryText, content));

    auto *field =
        new OrvatInputField(orvatInputDecoration(QStringLiteral("例如 group_a1b2c3d4")), content);
    QLineEdit *edit = field->lineEdit();
    edit->setObjectName(QStringLiteral("group-code-search-input"));
    controller->attach(edit);
    column->addWidget(field);

    auto *button = new QPushButton(QStringLiteral("搜索"), content);
    button->setObjectName(QStringLiteral("group-code-search-submit"));
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Filled);
    column->addWidget(button);

    auto *error = textLabel(QString(), orvatFont(13), OrvatColors::error, content);
    error->setObjectName(QStringLiteral("group-code-search-error"));
    error->hide();
    column->addWidget(error);

    auto *card = new ResultCard(content);
    card->hide();
    column->addWidget(card);

    auto *search = new GroupNumberSearch(std::move(repository), current, content);
    // The one place that maps the search state to widgets: button, error and card are each set on
    // every change, so no earlier error or result stays behind.
    const auto show = [search, button, error, card] {
        button->setText(search->isSearching() ? QStringLiteral("正在查找…")
                                              : QStringLiteral("搜索"));
        button->setEnabled(!search->isSearching());
        error->setText(search->errorText().value_or(QString()));
        error->setVisible(search->errorText().has_value());
        if (search->result())
            card->present(*search->result());
        else
            card->hide();
    };
    QObject::connect(search, &GroupNumberSearch::changed, content, show);
    QObject::connect(edit, &QLineEdit::textChanged, search, [search] { search->textEdited(); });
    // The text is read at the moment of submitting, and the button and the Return key share this
    // path.
    const auto submit = [search, edit] {
        spawn(search->search(edit->text()), QStringLiteral("chat_group.number_search"));
    };
    QObject::connect(button, &QPushButton::clicked, content, submit);
    QObject::connect(edit, &QLineEdit::returnPressed, content, submit);
    // The session is checked again at the click, since it may have changed after the result
    // arrived. The id is wrapped as std::optional<qint64> because the coroutine below casts to
    // exactly that type; a bare qint64 would not match.
    QObject::connect(card, &QPushButton::clicked, content, [search, card] {
        if (search->result() && search->isCurrent())
            popOverlay(card, std::optional<qint64>(search->result()->id));
    });
    return content;
}

} // namespace

QCoro::Task<std::optional<qint64>>
showGroupCodeSearchSheet(const QWidget *context, std::function<bool()> current,
                         std::shared_ptr<GroupDiscoveryRepository> repository)
{
    // Captures by value: the builder owns its copies of the callback and the repository pointer,
    // and passes fresh copies to searchContent(), which moves the repository on.
    TextInputSheetBuilder builder = [current, repository](QWidget *sheet,
                                                          OrvatTextController *controller) {
        return searchContent(sheet, controller, current, repository);
    };
    auto showing = showTextInputBottomSheet(context, std::move(builder), OrvatColors::surface);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null instead of throwing when the any is empty or holds
    // another type, so a sheet closed without a choice falls through to nullopt.
    if (const auto *id = std::any_cast<std::optional<qint64>>(&answer))
        co_return *id;
    co_return std::nullopt;
}

} // namespace orvat
