#pragma once

#include "core/Color.h"

#include <QPointer>
#include <QToolButton>

#include <QColorDialog>

namespace lumadeck {

// A swatch that shows one colour and, when pressed, opens a colour dialog
// beside the window. Every change made in the dialog is reported at once
// (colorChanged), so what the colour drives follows the pointer; cancelling
// the dialog reports the colour it started from. Disabling the well, or
// showing another colour in it, closes the dialog without a report.
class ColorWell final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorWell)

public:
    explicit ColorWell(QWidget *parent = nullptr);

    Color color() const { return m_color; }
    // Shows the colour without reporting it.
    void setColor(const Color &color);

    // The open dialog, if any (tests drive it).
    QColorDialog *dialog() const { return m_dialog; }
    void openDialog();

Q_SIGNALS:
    void colorChanged(const lumadeck::Color &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void report(const QColor &color);
    void closeDialogQuietly();

    Color m_color;
    Color m_colorBeforeDialog;
    QPointer<QColorDialog> m_dialog;
};

} // namespace lumadeck
