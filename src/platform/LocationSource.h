#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace lumadeck {

struct Coordinates {
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
    friend bool operator==(const Coordinates &, const Coordinates &) = default;
};

// Latitude -90..90 and longitude -180..180, both finite.
bool isValidCoordinates(const Coordinates &coordinates);

// One fix of the user's position, asked for when needed. Exactly one of
// located() or failed() follows every request().
class LocationSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void request() = 0;

Q_SIGNALS:
    void located(const Coordinates &coordinates);
    void failed(const QString &reason);
};

} // namespace lumadeck

Q_DECLARE_METATYPE(lumadeck::Coordinates)
