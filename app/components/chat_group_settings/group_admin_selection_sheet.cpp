/*
 * Lets the user search a list of candidates, tick some of them and close the sheet with the ticked
 * ids. m_selected holds the choice, and the rows in the list are a filtered copy made from it and
 * m_candidates. A tap or a check request from the list ends in toggle(), which changes the set
 * first and then the row's mark and the button's count. applySearch() rebuilds the rows on each
 * change of the search text. confirm() hands the set to the overlay, where the waiting
 * showGroupAdminSelectionSheet() picks it up.
 */
#include "group_admin_selection_sheet.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_sheet_surface.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/routing/pending_result.h"
#include "group_member_pick_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Always 0.8 of the window's height, however few rows there are.
class AdminSheet : public OrvatBottomSheet
{
public:
    explicit AdminSheet(GroupAdminSelectionSheet *content)
        : OrvatBottomSheet(content)
    {
        setObjectName(QStringLiteral("group_admin_selection_sheet"));
        setMaxHeightFraction(GroupAdminSelectionSheet::kHeightFraction);
    }

    // Stands on the bottom edge, centred when the area is wider than maxWidth. QRect::bottom() is
    // the last row inside the area, hence the + 1: an area from 0 with height 1000 has bottom 999,
    // and a sheet 800 high starts at 200.
    QRect placeIn(const QRect &area) const override
    {
        const int width = std::min(area.width(), maxWidth);
        const int height = int(area.height() * GroupAdminSelectionSheet::kHeightFraction);
        return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width,
                     height);
    }
};

QLabel *plainLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

GroupAdminSelectionSheet::GroupAdminSelectionSheet(QList<GroupAdminCandidate> candidates,
                                                   QSet<qint64> selected, QWidget *parent)
    : QWidget(parent)
    , m_candidates(std::move(candidates))
    , m_selected(std::move(selected))
    , m_title(plainLabel(orvatFont(17, 700), OrvatColors::text, this))
    , m_list(new GroupMemberPickList(GroupMemberPickMark::check, this))
    , m_empty(plainLabel(OrvatTextStyles::bodyMedium.font(), OrvatColors::secondaryText, this))
    , m_confirm(new QPushButton(this))
{
    setObjectName(QStringLiteral("group_admin_selection"));
    setAccessibleName(QStringLiteral("设置管理员"));
    m_title->setText(QStringLiteral("设置管理员"));
    m_title->setAlignment(Qt::AlignCenter);

    auto *field = new OrvatInputField(
        orvatInputDecoration(QStringLiteral("搜索群成员"), {}, OrvatInputKind::Search), this);
    // m_search is not in the initializer list; it is set here, and applySearch() reads it, so this
    // must come before the first call.
    m_search = field->lineEdit();
    m_search->setObjectName(QStringLiteral("group_admin_search"));
    m_search->setAccessibleName(QStringLiteral("搜索群成员"));

    m_list->setObjectName(QStringLiteral("group_admin_list"));
    m_list->setAccessibleName(QStringLiteral("群成员"));
    m_empty->setObjectName(QStringLiteral("group_admin_empty"));
    m_empty->setText(QStringLiteral("未找到群成员"));
    m_empty->setAlignment(Qt::AlignCenter);

    m_confirm->setObjectName(QStringLiteral("group_admin_confirm"));
    OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
    m_confirm->setMinimumHeight(44);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    column->addWidget(m_title);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(field);
    column->addLayout(searchRow);
    // The list and the empty text have the same stretch, and applySearch() shows one of them at a
    // time. Whichever is visible takes the free height, so the confirm button stays at the bottom.
    column->addWidget(m_list, 1);
    column->addWidget(m_empty, 1);
    auto *confirmRow = new QVBoxLayout;
    confirmRow->setContentsMargins(16, 0, 16, 0);
    confirmRow->addWidget(m_confirm);
    column->addLayout(confirmRow);

    connect(m_search, &QLineEdit::textChanged, this, &GroupAdminSelectionSheet::applySearch);
    connect(m_list, &GroupMemberPickList::rowActivated, this, &GroupAdminSelectionSheet::toggle);
    // The model does not store a check written to it from outside; it sends this request, so such
    // a change goes through m_selected as well.
    connect(m_list->pickModel(), &GroupMemberPickModel::toggleRequested, this,
            &GroupAdminSelectionSheet::toggle);
    connect(m_confirm, &QPushButton::clicked, this, &GroupAdminSelectionSheet::confirm);
    // Setting up an empty field sends no textChanged, so the first rows and the first count are
    // filled in by hand.
    applySearch();
    updateConfirm();
}

// Trimming touches the ends alone, so a space inside the search has to match too: " li na " looks
// for "li na".
bool GroupAdminSelectionSheet::matches(const QString &search, const GroupAdminCandidate &candidate)
{
    const QString needle = search.trimmed();
    if (needle.isEmpty())
        return true;
    return candidate.shownName.contains(needle, Qt::CaseInsensitive) ||
           candidate.member.nickname.contains(needle, Qt::CaseInsensitive) ||
           candidate.member.nicknameSortKey.contains(needle, Qt::CaseInsensitive);
}

// Flips the id whether or not its row passes the current search; setChecked() ignores an id that
// has no row. Ids are not compared with the candidates, so a preselected id without a candidate
// stays in the count and in the result.
void GroupAdminSelectionSheet::toggle(qint64 userId)
{
    if (m_selected.contains(userId))
        m_selected.remove(userId);
    else
        m_selected.insert(userId);
    m_list->pickModel()->setChecked(userId, m_selected.contains(userId));
    updateConfirm();
}

void GroupAdminSelectionSheet::confirm()
{
    popOverlay(this, m_selected);
}

void GroupAdminSelectionSheet::applySearch()
{
    QList<GroupMemberPickRow> rows;
    for (const GroupAdminCandidate &candidate : std::as_const(m_candidates)) {
        if (!matches(m_search->text(), candidate))
            continue;
        // The check comes from m_selected, so a member ticked before a search is still ticked when
        // the row returns.
        rows.append({candidate.member.userId, candidate.shownName, candidate.member.avatarUrl,
                     QString(), m_selected.contains(candidate.member.userId)});
    }
    // Read before the rows are moved into the model, which leaves `rows` without a dependable
    // content.
    const bool none = rows.isEmpty();
    m_list->pickModel()->setRows(std::move(rows));
    m_list->setVisible(!none);
    m_empty->setVisible(none);
}

void GroupAdminSelectionSheet::updateConfirm()
{
    m_confirm->setText(QStringLiteral("确认（已选 %1）").arg(m_selected.size()));
}

QCoro::Task<std::optional<QSet<qint64>>>
showGroupAdminSelectionSheet(const QWidget *context, GroupAdminSelectionSheet *content)
{
    auto *sheet = new AdminSheet(content);
    // The result travels as std::any, which keeps its exact type: confirm() must pop a
    // QSet<qint64> for resultAs() to read it here.
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    co_return resultAs<QSet<qint64>>(result);
}

} // namespace orvat
