#include "companion_button_look.h"

#include "app/constants/orvat_colors.h"

#include <QEvent>
#include <QPushButton>
#include <QStyle>

namespace orvat {

namespace {

const char *const kLookProperty = "companionLook";
constexpr const char *kLookNames[] = {"filled", "outlined", "text"};
const char *const kToneProperty = "companionTone";

CompanionButtonTone toneOf(const QPushButton *button)
{
    return button->property(kToneProperty).toString() == QLatin1String("warning")
               ? CompanionButtonTone::Warning
               : CompanionButtonTone::Accent;
}

// The same rules as the application's sheet, for a button that needs a sheet
// of its own.
QString ownSheet(CompanionButtonLook look, CompanionButtonTone tone)
{
    const QString accent =
        (tone == CompanionButtonTone::Warning ? OrvatColors::destructive : OrvatColors::brand)
            .name();
    const QString grey = OrvatColors::secondaryText.name();
    switch (look) {
    case CompanionButtonLook::Filled:
        return QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                              " border-radius: 20px; padding: 0 18px; font-weight: 600; }"
                              "QPushButton:disabled { background: %2; color: %3; }")
            .arg(accent, OrvatColors::outline.name(), grey);
    case CompanionButtonLook::Outlined:
        return QStringLiteral("QPushButton { background: transparent; color: %1;"
                              " border: 1px solid %1; border-radius: 18px; padding: 0 14px; }"
                              "QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(accent, grey);
    case CompanionButtonLook::Text:
        return QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                              " padding: 4px 6px; font-weight: 600; }"
                              "QPushButton:disabled { color: %2; }")
            .arg(accent, grey);
    }
    return {};
}

// A sheet set on an ancestor outranks the application's, whatever its
// selectors; a button under one takes the look as a sheet of its own.
class AncestorSheetGuard : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto *button = static_cast<QPushButton *>(watched);
        if (!button->styleSheet().isEmpty())
            return false;
        for (QWidget *up = button->parentWidget(); up; up = up->parentWidget()) {
            if (!up->styleSheet().isEmpty()) {
                const QString look = button->property(kLookProperty).toString();
                for (int i = 0; i < 3; ++i)
                    if (look == QLatin1String(kLookNames[i]))
                        button->setStyleSheet(ownSheet(CompanionButtonLook(i), toneOf(button)));
                break;
            }
        }
        return false;
    }
};

AncestorSheetGuard &ancestorSheetGuard()
{
    static auto *guard = new AncestorSheetGuard;
    return *guard;
}

} // namespace

void styleCompanionButton(QPushButton *button, CompanionButtonLook look, CompanionButtonTone tone)
{
    // The looks are rules of the application's sheet, matched by this
    // property: a sheet of the button's own is parsed again for every button,
    // which a list of cards pays on every new row.
    button->setProperty(kLookProperty, QLatin1String(kLookNames[int(look)]));
    button->setProperty(kToneProperty, tone == CompanionButtonTone::Warning
                                           ? QLatin1String("warning")
                                           : QLatin1String("accent"));
    switch (look) {
    case CompanionButtonLook::Filled:
        button->setMinimumHeight(40);
        break;
    case CompanionButtonLook::Outlined:
        button->setMinimumHeight(36);
        break;
    case CompanionButtonLook::Text:
        break;
    }
    button->setCursor(Qt::PointingHandCursor);
    button->installEventFilter(&ancestorSheetGuard());
    // Property selectors are matched at polish time.
    if (button->testAttribute(Qt::WA_WState_Polished)) {
        if (!button->styleSheet().isEmpty())
            button->setStyleSheet(ownSheet(look, tone));
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

} // namespace orvat
