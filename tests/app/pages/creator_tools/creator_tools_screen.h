#pragma once

#include "app/services/media/image_picker.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractButton>
#include <QList>
#include <QQueue>
#include <QTest>
#include <memory>

namespace orvat::test {

// The picker a user drives: each pick takes the next scripted answer.
class ScriptedPicker final : public ImagePicker
{
public:
    struct Ask
    {
        ImagePickRequest request;
        int limit = 0;
    };
    QList<Ask> asks;
    QQueue<QList<PickedImage>> answers;

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickRequest request) override;
    QCoro::Task<QList<PickedImage>> pickImages(ImagePickRequest request, int limit) override;

    // A picked picture of `bytes` (a small PNG when empty).
    static PickedImage picture(const QString &name, QByteArray bytes = {});
};

// The creator tools' pages over a loopback service, signed in as user 42,
// with "/mine" as a label page under them. `creator` makes GET /me an
// active creator's profile. Image uploads answer "asset-1", "asset-2", ...
class CreatorToolsScreen : public RoutedPageScreen
{
public:
    explicit CreatorToolsScreen(bool creator = true, QSize size = QSize(390, 844));

    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    int uploads = 0;

    void show(const QString &location);
    template <typename W> W *find(const QString &name = {}) const
    {
        return name.isEmpty()
                   ? const_cast<CreatorToolsScreen *>(this)->window().findChild<W *>()
                   : const_cast<CreatorToolsScreen *>(this)->window().findChild<W *>(name);
    }
    // The visible widget of an overlay (a dialog, a sheet), after its transition.
    template <typename W> W *waitForShown(const QString &name = {})
    {
        W *found = nullptr;
        waitFor([&] {
            advance(std::chrono::milliseconds(50));
            for (W *shown : window().findChildren<W *>(name)) {
                if (shown->isVisible())
                    found = shown;
            }
            return found != nullptr;
        });
        advance(std::chrono::milliseconds(300));
        return found;
    }
    // Runs virtual time in small steps until `done` holds.
    bool waitUntilShown(const std::function<bool()> &done);
    // Presses the dialog's action labelled `label`.
    bool pressDialog(const QString &dialogName, const QString &label);
};

nlohmann::json creatorMeJson(bool creator);
void tap(QWidget *widget);

} // namespace orvat::test
