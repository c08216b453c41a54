#pragma once

#include <QWidget>

namespace lumadeck {

// A plain container whose content is drawn straight over the panel's
// background material: it paints no background of its own, so the
// material's colour (translucent under a compositor) shows through.
class VibrantView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VibrantView)

public:
    explicit VibrantView(QWidget *parent = nullptr);

    bool allowsVibrancy() const { return true; }
};

} // namespace lumadeck
