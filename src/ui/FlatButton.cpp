/*
 * A checkable flat button whose body and foreground colours are AnimatedColor instances.
 * updateLook picks both colours from the active look and the pressed state, and every colour
 * change triggers a repaint. setState's flag lets the button tell the user's toggles from
 * programmatic ones. The image is drawn as a template tinted with the foreground colour.
 */
#include "ui/FlatButton.h"

#include "ui/TemplateImage.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumadeck {

FlatButton::FlatButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_body(Color::clearColor())
    , m_foreground(Color::blackColor())
{
    // Tab focus only, so clicking the button does not take focus.
    setFocusPolicy(Qt::TabFocus);
    connect(&m_body, &AnimatedColor::changed, this, qOverload<>(&QWidget::update));
    connect(&m_foreground, &AnimatedColor::changed, this, qOverload<>(&QWidget::update));
    // Every toggle restyles the button; userToggled is emitted only when the change did not come
    // through setState.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        updateLook();
        if (!m_settingState)
            Q_EMIT userToggled(on);
    });
    // A press switches the colours instantly; the release animates back.
    connect(this, &QAbstractButton::pressed, this, [this] { updateLook(false); });
    connect(this, &QAbstractButton::released, this, [this] { updateLook(); });
    // Sets the starting colours directly instead of animating from clear and black.
    updateLook(false);
}

// The flag brackets setChecked so the toggled handler can skip userToggled; toggled fires only
// when the checked state actually changes.
void FlatButton::setState(bool on)
{
    m_settingState = true;
    setChecked(on);
    m_settingState = false;
}

void FlatButton::setColor(const Color &color)
{
    m_color = color;
    updateLook();
}

void FlatButton::setActiveColor(const Color &color)
{
    m_activeColor = color;
    updateLook();
}

void FlatButton::setDetailColor(const Color &color)
{
    m_detailColor = color;
    updateLook();
}

void FlatButton::setActiveDetailColor(const Color &color)
{
    m_activeDetailColor = color;
    updateLook();
}

void FlatButton::setTintColor(const Color &color)
{
    m_tintColor = color;
    updateLook();
}

void FlatButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateLook();
}

void FlatButton::setImage(const QImage &image)
{
    m_image = image;
    updateGeometry();
    update();
}

void FlatButton::updateLook(bool animated)
{
    const bool active = showsActiveLook();
    Color body = active ? m_activeColor : m_color;
    // While pressed, the tint colour wins when it is not fully transparent; otherwise the active
    // colour is used.
    if (isDown())
        body = m_tintColor.alpha() > 0 ? m_tintColor : m_activeColor;
    const Color foreground = active || isDown() ? m_activeDetailColor : m_detailColor;
    if (animated) {
        m_body.animateWithColor(body, kDuration);
        m_foreground.animateWithColor(foreground, kDuration);
    } else {
        m_body.setValue(body);
        m_foreground.setValue(foreground);
    }
}

void FlatButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

QRectF FlatButton::imageRect() const
{
    if (m_image.isNull())
        return {};
    // With a title, the image gets the top 60% of the height, leaving the bottom 40% for the text
    // drawn in paintEvent.
    const QSizeF available = text().isEmpty() ? QSizeF(size()) : QSizeF(width(), height() * 0.6);
    QSizeF imageSize = m_image.deviceIndependentSize();
    // Only scales down: a 40×20 image in a 30×30 area becomes 30×15, while a smaller image keeps
    // its size.
    if (imageSize.width() > available.width() || imageSize.height() > available.height())
        imageSize = imageSize.scaled(available, Qt::KeepAspectRatio);
    // Centred across the whole width and vertically within the available height.
    return {(width() - imageSize.width()) * 0.5, (available.height() - imageSize.height()) * 0.5, imageSize.width(),
            imageSize.height()};
}

QSize FlatButton::sizeHint() const
{
    // Adds 6 pixels of padding on each side of the image, or gives 32 by 32 with no image; a title
    // adds its height and may widen the hint to the text width plus 16.
    QSize hint = m_image.isNull() ? QSize(32, 32) : m_image.deviceIndependentSize().toSize() + QSize(12, 12);
    if (!text().isEmpty()) {
        QFont titleFont = font();
        titleFont.setPixelSize(kTitlePixelSize);
        const QSize textSize = QFontMetrics(titleFont).size(Qt::TextSingleLine, text());
        hint = QSize(std::max(hint.width(), textSize.width() + 16), hint.height() + textSize.height());
    }
    return hint;
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);

    // Inset by half a pixel so the antialiased edges fall on pixel centres.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kCornerRadius, kCornerRadius);
    painter.fillPath(path, m_body.presented());

    const QColor foreground = m_foreground.presented();
    drawTemplate(painter, imageRect(), m_image, foreground);
    if (!text().isEmpty()) {
        QFont titleFont = font();
        titleFont.setPixelSize(kTitlePixelSize);
        painter.setFont(titleFont);
        painter.setPen(foreground);
        const QRectF textRect = m_image.isNull() ? body : QRectF(0, height() * 0.6, width(), height() * 0.4);
        painter.drawText(textRect, Qt::AlignCenter, text());
    }
    // The dotted focus outline is inset one more pixel and drawn in the foreground colour.
    if (hasFocus()) {
        painter.setPen(QPen(foreground, 1, Qt::DotLine));
        painter.drawRoundedRect(body.adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
    }
}

} // namespace lumadeck
