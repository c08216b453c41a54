#pragma once

#include <QSlider>

namespace lumadeck {

// A horizontal slider over a range of doubles, in steps of 1 / scale.
// setDoubleValue() clamps to the range, as a slider does; valueChanged()
// reports the step position, doubleValue() the value it stands for.
class ScaledSlider final : public QSlider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaledSlider)

public:
    ScaledSlider(double minimum, double maximum, int scale, QWidget *parent = nullptr);

    double doubleValue() const;
    void setDoubleValue(double value);

private:
    int m_scale;
};

} // namespace lumadeck
