#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace lumadeck {

class SettingsStore;

// "Latitude" and "Longitude" of the Display pane: the position night mode
// uses when neither the location service nor the address lookup gives one.
// A value is stored under "latitude" / "longitude" (degrees) when it is a
// number in range (-90..90, -180..180) and the field is left; anything
// else is refused with a message under the fields and nothing is stored.
// An empty field removes the key.
class PositionFields final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PositionFields)

public:
    explicit PositionFields(SettingsStore *settings, QWidget *parent = nullptr);

    // Degrees from a field's text: "52.5", "-0.13" (a comma works as the
    // decimal mark too); nullopt when it is not a number within limit.
    static std::optional<double> parseDegrees(const QString &text, double limit);

    QLineEdit *latitudeField() const { return m_latitude; }
    QLineEdit *longitudeField() const { return m_longitude; }
    QLabel *errorLabel() const { return m_error; }

    // Fields filled from the settings.
    void load();

private:
    void store(QLineEdit *field);

    SettingsStore *m_settings;
    QLineEdit *m_latitude;
    QLineEdit *m_longitude;
    QLabel *m_error;
};

} // namespace lumadeck
