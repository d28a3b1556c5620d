#pragma once

#include "image_fit.h"

#include <QWidget>
#include <functional>

namespace orvat {

class OrvatNetworkImage;

// A small image that tries its small variant (the preferred address) first
// and falls back to the original by itself when that fails. When the
// original fails too it shows a retry box (or the caller's error view, given
// a retry callback); retrying loads the image afresh. Decoded at most 480 by
// 480 pixels, centred, fading in over 120 ms.
class OrvatThumbnailImage : public QWidget
{
    Q_OBJECT
public:
    using ErrorBuilder = std::function<QWidget *(std::function<void()> retry)>;

    OrvatThumbnailImage(const QString &preferred, const QString &original,
                        QWidget *parent = nullptr);

    // Other addresses start over: the small variant first, attempt 0.
    void setAddresses(const QString &preferred, const QString &original);
    void setFit(ImageFit fit);
    // Shown while loading (the thumbnail takes it); the fallback box by default.
    void setPlaceholder(QWidget *placeholder);
    void setErrorBuilder(ErrorBuilder builder);

    // The address being shown: the original once the small variant failed,
    // else the first non-blank of the two; empty shows nothing.
    QString shownAddress() const;
    bool preferredFailed() const { return m_preferredFailed; }
    int attempt() const { return m_attempt; }
    // Loads the shown address again, as the retry box does.
    void retry();

    OrvatNetworkImage *image() const { return m_image; }

signals:
    // The decoded image's size in pixels, after the frame that shows it.
    void imageSizeAvailable(QSize pixelSize);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void imageFailed();
    QWidget *buildErrorView();

    QString m_preferred;
    QString m_original;
    bool m_preferredFailed = false;
    int m_attempt = 0;
    bool m_fallbackPending = false;
    QString m_loadedAddress;
    int m_loadedAttempt = 0;
    ErrorBuilder m_errorBuilder;
    OrvatNetworkImage *m_image;
};

} // namespace orvat
