#pragma once

#include <QEvent>
#include <memory>
#include <string>

class QAbstractButton;
class QPixmap;
class QWidget;

namespace qm
{

/// The command notification a GBitmapButton sends (synchronously) to its
/// parent widget when it is clicked. The parent handles it in event().
class GCommandEvent : public QEvent
{
public:
    explicit GCommandEvent(int controlId);
    static QEvent::Type EventType();
    int ControlId() const { return m_controlId; }

private:
    int m_controlId;
};

/// A push button drawn from a strip of 4 x n equal images: for state k the
/// images 4k .. 4k+3 are the normal, pushed, hover and disabled pictures.
/// Without a usable strip (missing, or its width not a multiple of 4 x n) the
/// button has no images and Create fails.
class GBitmapButton
{
public:
    /// `owner` is kept for the caller's convenience and not used.
    GBitmapButton(int resourceId, const void* owner, int stateCount);
    GBitmapButton(const QPixmap& strip, const void* owner, int stateCount);
    ~GBitmapButton();
    GBitmapButton(const GBitmapButton&) = delete;
    GBitmapButton& operator=(const GBitmapButton&) = delete;

    /// Makes the button widget in `parent` (visible, sized to one image) with
    /// `text` as its text and tooltip. False, and nothing made, without images
    /// or parent, or when already created.
    bool Create(QWidget* parent, const std::u16string& text, int controlId, int initialState);

    /// Clamps k to 0 .. n-1 and repaints with that state's pictures.
    void SetState(int k);
    int State() const;
    int StateCount() const;

    /// Size of one image; 0 when the button has no images.
    int ImageWidth() const;
    int ImageHeight() const;
    bool HasImages() const;

    int ControlId() const;

    /// Index into the strip of the picture drawn now (disabled, pushed,
    /// hover, else normal, of the current state); -1 without images.
    int CurrentImageIndex() const;

    /// The button widget; null before Create or after its parent destroyed it.
    /// Its clicked() signal may also be connected directly.
    QAbstractButton* Window() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
