/*
 * Two text fields for latitude and longitude, filled from the settings store at construction and
 * each written back when the user finishes editing it. store() works out which field finished from
 * the pointer it gets. An empty field removes its key. A text that parseDegrees() accepts is
 * saved. Anything else shows the error label and leaves the stored value as it was. Both fields
 * share one error label, so the latest edit decides whether it shows.
 */
#include "app/preferences/PositionFields.h"

#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace lumadeck {

PositionFields::PositionFields(SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_latitude(new QLineEdit(this))
    , m_longitude(new QLineEdit(this))
    , m_error(new QLabel(this))
{
    setAccessibleName(tr("Night mode position"));
    m_latitude->setAccessibleName(tr("Latitude"));
    m_latitude->setPlaceholderText(tr("degrees north, e.g. 51.5"));
    m_longitude->setAccessibleName(tr("Longitude"));
    m_longitude->setPlaceholderText(tr("degrees east, e.g. -0.13"));
    m_error->setAccessibleName(tr("Position error"));
    m_error->setWordWrap(true);
    // Hidden until an entry is refused; every accepted or emptied entry hides it again.
    m_error->hide();
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    m_error->setPalette(palette);

    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    auto *latitudeLabel = new QLabel(tr("Latitude:"), this);
    latitudeLabel->setBuddy(m_latitude);
    auto *longitudeLabel = new QLabel(tr("Longitude:"), this);
    longitudeLabel->setBuddy(m_longitude);
    form->addRow(latitudeLabel, m_latitude);
    form->addRow(longitudeLabel, m_longitude);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(tr("Night mode follows the sun here when the position cannot be found:"), this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    layout->addLayout(form);
    layout->addWidget(m_error);

    connect(m_latitude, &QLineEdit::editingFinished, this, [this] { store(m_latitude); });
    connect(m_longitude, &QLineEdit::editingFinished, this, [this] { store(m_longitude); });
    load();
}

std::optional<double> PositionFields::parseDegrees(const QString &text, double limit)
{
    QString number = text.trimmed();
    // A comma is read as the decimal mark, so "51,5" gives 51.5; a text with both marks, such as
    // "1,000.5", becomes "1.000.5" and is refused.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > limit)
        return std::nullopt;
    return value;
}

void PositionFields::load()
{
    const auto show = [](QLineEdit *field, std::optional<double> value) {
        // Up to ten significant digits, so a stored 51.5 shows as "51.5"; an absent key leaves the
        // field empty.
        field->setText(value ? QString::number(*value, 'g', 10) : QString());
    };
    show(m_latitude, m_settings->read(keys::Latitude));
    show(m_longitude, m_settings->read(keys::Longitude));
}

void PositionFields::store(QLineEdit *field)
{
    // Any field other than the latitude field is handled as the longitude field.
    const bool latitude = field == m_latitude;
    const QLatin1StringView key = latitude ? keys::Latitude.name : keys::Longitude.name;
    if (field->text().trimmed().isEmpty()) {
        m_settings->remove(key);
        m_error->hide();
        return;
    }
    // Latitude is bounded at 90 degrees, longitude at 180; both bounds apply in both signs.
    const auto value = parseDegrees(field->text(), latitude ? 90 : 180);
    if (!value) {
        m_error->setText(latitude ? tr("Latitude must be a number from -90 to 90 degrees; it was not saved.")
                                  : tr("Longitude must be a number from -180 to 180 degrees; it was not saved."));
        m_error->show();
        return;
    }
    m_error->hide();
    m_settings->setValue(key, *value);
}

} // namespace lumadeck
