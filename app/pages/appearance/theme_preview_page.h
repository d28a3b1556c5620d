#pragma once

#include "app/models/appearance/appearance_snapshot.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace orvat {

class CreatorProfileHeader;
class MembershipAppearancePreview;
class PublicUserProfileHeader;

// "主页预览": the real profile and creator headers with sample people behind
// the previewed theme. It saves nothing; the samples take neither clicks nor
// focus and each reads out as one picture. Back returns to the theme choice
// (to "/mine" when there is nothing to return to).
class ThemePreviewPage : public QWidget
{
    Q_OBJECT
public:
    ThemePreviewPage(const QString &themeId, std::optional<AppearanceResource> resource,
                     QWidget *parent = nullptr);

    const QString &themeId() const { return m_themeId; }
    PublicUserProfileHeader *profileHeader() const { return m_profile; }
    CreatorProfileHeader *creatorHeader() const { return m_creator; }
    QList<MembershipAppearancePreview *> scopes() const { return m_scopes; }
    QLabel *builtInNote() const { return m_builtIn; }
    QPushButton *backButton() const { return m_back; }

    void leave();

private:
    QWidget *sample(const QString &title, QWidget *header);

    QString m_themeId;
    PublicUserProfileHeader *m_profile;
    CreatorProfileHeader *m_creator;
    QList<MembershipAppearancePreview *> m_scopes;
    QLabel *m_builtIn = nullptr;
    QPushButton *m_back;
};

} // namespace orvat
