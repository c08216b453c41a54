#pragma once

#include "core/Color.h"
#include "ui/AnimatedColor.h"

#include <QAbstractButton>
#include <QImage>

namespace lumadeck {

// The panel's flat buttons: a rounded body with an icon and/or a title.
// Toggles are checkable; their state (on/off) is the displayed truth.
//
// Colours: the body is colour() while off and activeColor() while on or
// selected; the icon and title are detailColor() while off and
// activeDetailColor() while on. A held press shows the body in tintColor()
// (or the active colour when no tint is set). Colour changes fade over
// kDuration. A disabled button draws faded and ignores presses.
//
// The user changes a toggle with a click, the keyboard or a screen reader's
// Toggle action; Qt emits toggled() for all three but clicked() only for
// the first two, so userToggled() is the one signal to act on. setState()
// is how the program shows the state of the real service: it redraws the
// button without emitting userToggled().
class FlatButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlatButton)

public:
    static constexpr double kDuration = 0.15;
    static constexpr qreal kCornerRadius = 6.0;
    static constexpr qreal kDisabledOpacity = 0.4;
    static constexpr int kTitlePixelSize = 11;

    explicit FlatButton(QWidget *parent = nullptr);

    bool state() const { return isChecked(); }
    void setState(bool on);

    Color color() const { return m_color; }
    void setColor(const Color &color);
    Color activeColor() const { return m_activeColor; }
    void setActiveColor(const Color &color);
    Color detailColor() const { return m_detailColor; }
    void setDetailColor(const Color &color);
    Color activeDetailColor() const { return m_activeDetailColor; }
    void setActiveDetailColor(const Color &color);
    Color tintColor() const { return m_tintColor; }
    void setTintColor(const Color &color);

    // Shows the on look without being on (a chosen row in a list).
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The icon, drawn in the detail colour through its shape.
    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    QString title() const { return text(); }
    void setTitle(const QString &title) { setText(title); }

    // A number the owner attaches (a row index).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Whether the on look shows: on, or selected.
    bool showsActiveLook() const { return m_selected || isChecked(); }
    // The colours drawn now and where they are heading.
    const AnimatedColor &bodyColor() const { return m_body; }
    const AnimatedColor &foregroundColor() const { return m_foreground; }
    QRectF imageRect() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A checkable button's state was changed by the user.
    void userToggled(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLook(bool animated = true);

    Color m_color = Color::clearColor();
    Color m_activeColor = Color::clearColor();
    Color m_detailColor = Color::blackColor();
    Color m_activeDetailColor = Color::whiteColor();
    Color m_tintColor = Color::clearColor();
    bool m_selected = false;
    bool m_settingState = false;
    int m_tag = 0;
    QImage m_image;
    AnimatedColor m_body;
    AnimatedColor m_foreground;
};

} // namespace lumadeck
