#pragma once

#include <QWidget>

namespace orvat {

enum class HomeImagePlaceholderVariant { banner, avatar };

// What stands in for a home picture while it loads or when it fails: a pale
// green box with a faint picture mark ("home-placeholder-<variant>").
class HomeImagePlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit HomeImagePlaceholder(HomeImagePlaceholderVariant variant, QWidget *parent = nullptr);

    HomeImagePlaceholderVariant variant() const { return m_variant; }
    static QString variantName(HomeImagePlaceholderVariant variant);
    // The side of the centred mark.
    int markSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HomeImagePlaceholderVariant m_variant;
};

} // namespace orvat
