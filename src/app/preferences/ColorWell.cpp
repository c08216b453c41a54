/*
 * A 44 x 22 tool button that paints its colour over a checkerboard and, when clicked, opens a
 * non-native colour dialog that includes alpha. Every colour the dialog reports passes through
 * report, which stores it and emits colorChanged only when isRGBEqual says it differs. Cancelling
 * restores the colour held when the dialog opened. A differing colour set from outside, or
 * disabling the button, closes the dialog without any signal reaching the button. Only one dialog
 * exists at a time; m_dialog is cleared by finished or by the quiet close.
 */
#include "app/preferences/ColorWell.h"

#include <QColorDialog>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace lumadeck {

namespace {
constexpr int kCheckerSize = 5;
} // namespace

ColorWell::ColorWell(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(44, 22);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const Color &color)
{
    // A colour set from outside (another theme shown, a reset) ends an edit
    // in progress; the dialog would go on editing what is no longer shown.
    if (m_dialog && !color.isRGBEqual(m_color))
        closeDialogQuietly();
    m_color = color;
    setToolTip(color.toQColor().name(QColor::HexArgb));
    update();
}

void ColorWell::openDialog()
{
    // A second click brings the existing dialog forward instead of opening another.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    // Kept so that a cancelled dialog can put this colour back.
    m_colorBeforeDialog = m_color;
    m_dialog = new QColorDialog(m_color.toQColor(), this);
    // The dialog frees itself once closed, so the well only drops its pointer.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    m_dialog->setWindowTitle(accessibleName());
    connect(m_dialog, &QColorDialog::currentColorChanged, this, &ColorWell::report);
    connect(m_dialog, &QColorDialog::colorSelected, this, &ColorWell::report);
    connect(m_dialog, &QDialog::finished, this, [this](int result) {
        m_dialog = nullptr;
        // A cancel that changed nothing emits no signal; otherwise one colorChanged announces the
        // restored colour.
        if (result == QDialog::Rejected && !m_color.isRGBEqual(m_colorBeforeDialog)) {
            m_color = m_colorBeforeDialog;
            update();
            Q_EMIT colorChanged(m_color);
        }
    });
    m_dialog->show();
}

void ColorWell::closeDialogQuietly()
{
    if (!m_dialog)
        return;
    // Dropping every connection to the well first means the finished handler never runs, so there
    // is no restore and no emission.
    m_dialog->disconnect(this);
    m_dialog->close();
    m_dialog = nullptr;
}

void ColorWell::report(const QColor &color)
{
    const Color next = Color::fromQColor(color);
    // Both currentColorChanged and colorSelected can report the same colour, and this check emits
    // it once.
    if (next.isRGBEqual(m_color))
        return;
    m_color = next;
    setToolTip(color.name(QColor::HexArgb));
    update();
    Q_EMIT colorChanged(m_color);
}

void ColorWell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        closeDialogQuietly();
    QToolButton::changeEvent(event);
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // With text and icon cleared, the style draws only the button frame.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    // The swatch is inset 5 px: 44 x 22 gives 34 x 12 at (5, 5).
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    // A checkerboard under the colour shows its transparency.
    painter.save();
    painter.setClipRect(swatch);
    for (int y = swatch.top(); y <= swatch.bottom(); y += kCheckerSize) {
        for (int x = swatch.left(); x <= swatch.right(); x += kCheckerSize) {
            // Parity of the square indexes: offsets (5, 0) give 1 + 0, odd, so grey; (5, 5) give
            // 2, even, so white.
            const bool dark = ((x - swatch.left()) / kCheckerSize + (y - swatch.top()) / kCheckerSize) % 2;
            // The last squares can reach past the swatch, and the clip rectangle cuts them off.
            painter.fillRect(QRect(x, y, kCheckerSize, kCheckerSize), dark ? QColor(200, 200, 200) : Qt::white);
        }
    }
    painter.fillRect(swatch, m_color.toQColor());
    painter.restore();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Shrunk by one pixel so that the 1 px outline stays inside the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    if (!isEnabled())
        painter.fillRect(swatch, QColor(255, 255, 255, 140));
}

} // namespace lumadeck
