#include "themes/ThemeManager.h"

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ThemeServerClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>

Q_LOGGING_CATEGORY(lcThemes, "lumadeck.themes")

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {
ThemeManager *g_shared = nullptr;
bool g_ownsShared = false;

ThemePtr makeTheme(const Theme &theme)
{
    return std::make_shared<Theme>(theme);
}
} // namespace

ThemeManager *ThemeManager::shared()
{
    if (!g_shared) {
        g_shared = new ThemeManager(SettingsStore::instance(), NotificationCenter::defaultCenter());
        g_ownsShared = true;
    }
    return g_shared;
}

void ThemeManager::setShared(ThemeManager *manager)
{
    if (g_shared && g_ownsShared && g_shared != manager)
        delete g_shared;
    g_shared = manager;
    g_ownsShared = false;
}

ThemeManager::ThemeManager(SettingsStore *store, NotificationCenter *center, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_center(center)
{
    Q_ASSERT(store && center);
    load();
}

ThemeManager::~ThemeManager()
{
    if (g_shared == this) {
        g_shared = nullptr;
        g_ownsShared = false;
    }
}

void ThemeManager::load()
{
    for (const Theme &builtIn : Theme::builtInThemes())
        m_themes.append(makeTheme(builtIn));

    // Start-up writes the whole working list back, so anything in the stored
    // value that cannot be carried over would be lost with that write. Such a
    // value is copied aside first.
    const QJsonValue stored = m_store->value(keys::Themes);
    QString malformed;
    if (stored.isArray()) {
        const QJsonArray list = stored.toArray();
        QStringList problems;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonValue entry = list.at(i);
            if (!entry.isObject()) {
                problems.append(u"entry %1 is not a dictionary"_s.arg(i));
                continue;
            }
            QStringList entryProblems;
            const Theme theme = Theme::fromDictionary(entry.toObject(), &entryProblems);
            for (const QString &problem : std::as_const(entryProblems))
                problems.append(u"entry %1, %2"_s.arg(i).arg(problem));
            if (!firstWithId(m_themes, theme.id()))
                m_themes.append(makeTheme(theme));
        }
        malformed = problems.join(u"; "_s);
    } else if (!stored.isUndefined() && !stored.isNull()) {
        malformed = u"the value is not a list"_s;
    }
    if (!malformed.isEmpty())
        setAsideMalformedThemes(stored, malformed);

    saveAll();

    m_theme = m_themes.first();
    if (const std::optional<QString> selected = m_store->stringValue(keys::SelectedTheme)) {
        if (ThemePtr match = firstWithId(m_themes, *selected))
            m_theme = match;
    }
}

void ThemeManager::setAsideMalformedThemes(const QJsonValue &stored, const QString &reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss"_s);
    QString key = QString(keys::Themes) + u".corrupt-"_s + stamp;
    for (int n = 2; m_store->contains(QLatin1StringView(key.toLatin1())); ++n)
        key = QString(keys::Themes) + u".corrupt-"_s + stamp + u'-' + QString::number(n);
    const QByteArray keyBytes = key.toLatin1();
    m_store->setValue(QLatin1StringView(keyBytes), stored);
    qCWarning(lcThemes).noquote() << "Stored themes could not all be read (" << reason
                                  << "); kept the stored value under the settings key" << key
                                  << "before rewriting the themes";
}

QList<ThemePtr> ThemeManager::localThemes() const
{
    QList<ThemePtr> result;
    const std::optional<QJsonArray> list = m_store->arrayValue(keys::Themes);
    if (!list)
        return result;
    result.reserve(list->size());
    for (const QJsonValue &entry : *list) {
        if (entry.isObject())
            result.append(makeTheme(Theme::fromDictionary(entry.toObject())));
    }
    return result;
}

void ThemeManager::setLocalThemes(const QList<ThemePtr> &themes)
{
    QJsonArray list;
    for (const ThemePtr &theme : themes) {
        if (theme)
            list.append(theme->dictionary());
    }
    m_store->setValue(keys::Themes, list);
}

void ThemeManager::setTheme(const ThemePtr &theme)
{
    if (!theme) {
        qCWarning(lcThemes) << "Refused to select no theme; the selection stays" << m_theme->id();
        return;
    }
    m_theme = theme;
    m_center->post(notifications::ThemeUpdate);
    m_store->setValue(keys::SelectedTheme, theme->id());
}

bool ThemeManager::selectThemeWithIndex(qsizetype index)
{
    if (index < 0 || index >= m_themes.size()) {
        qCWarning(lcThemes) << "No theme at index" << index << "of" << m_themes.size() << "; the selection stays"
                            << m_theme->id();
        return false;
    }
    setTheme(m_themes.at(index));
    return true;
}

void ThemeManager::save()
{
    setLocalThemes(localThemes());
}

void ThemeManager::saveAll()
{
    setLocalThemes(m_themes);
}

bool ThemeManager::saveWithTheme(const ThemePtr &theme, const std::optional<QString> &oldId)
{
    if (!theme) {
        qCWarning(lcThemes) << "saveWithTheme called without a theme";
        return false;
    }
    const QString lookFor = oldId.value_or(theme->id());
    const ThemePtr storedCopy = firstWithId(localThemes(), lookFor);
    if (!storedCopy) {
        fail(u"Unable to save theme: Local original not found"_s);
        return false;
    }
    QList<ThemePtr> local = localThemes();
    const auto it = std::find_if(local.begin(), local.end(), [&](const ThemePtr &t) { return *t == *storedCopy; });
    if (it == local.end()) {
        fail(u"Unable to save theme: Original was not found"_s);
        return false;
    }
    *it = theme;
    setLocalThemes(local);
    save();
    return true;
}

bool ThemeManager::saveAsTheme(const ThemePtr &theme, const QString &name)
{
    if (!theme) {
        qCWarning(lcThemes) << "saveAsTheme called without a theme";
        return false;
    }
    const ThemePtr storedCopy = firstWithId(localThemes(), theme->id());
    if (!storedCopy) {
        fail(u"Unable to save theme: Local original not found"_s);
        return false;
    }
    const qsizetype position = indexOfEqual(*theme);
    if (position < 0) {
        fail(u"Unable to save theme: Original was not loaded"_s);
        return false;
    }

    theme->setId(generateID());
    theme->setName(name);

    m_themes.append(theme);
    QList<ThemePtr> local = localThemes();
    local.append(theme);
    setLocalThemes(local);

    m_themes[position] = storedCopy;
    save();
    return true;
}

bool ThemeManager::reset()
{
    const qsizetype position = indexOfEqual(*m_theme);
    if (position < 0) {
        fail(u"Unable to reset theme: Theme was not found"_s);
        return false;
    }
    const ThemePtr storedCopy = firstWithId(localThemes(), m_theme->id());
    if (!storedCopy) {
        fail(u"Unable to reset theme: Local original not found"_s);
        return false;
    }
    // Into the list first, so observers of the update see the list and the
    // selection agree.
    m_themes[position] = storedCopy;
    setTheme(storedCopy);
    return true;
}

bool ThemeManager::deleteTheme(const ThemePtr &theme)
{
    const qsizetype position = theme ? indexOfEqual(*theme) : -1;
    if (position < 0) {
        fail(u"Unable to find theme to delete: Index out of range"_s);
        return false;
    }
    m_themes.removeAt(position);

    QList<ThemePtr> local = localThemes();
    const auto it = std::find_if(local.begin(), local.end(), [&](const ThemePtr &t) { return *t == *theme; });
    if (it != local.end()) {
        local.erase(it);
        setLocalThemes(local);
    }
    save();
    return true;
}

void ThemeManager::installTheme(const ThemePtr &theme)
{
    if (!theme) {
        qCWarning(lcThemes) << "installTheme called without a theme";
        return;
    }
    QList<ThemePtr> local = localThemes();
    local.append(theme);
    setLocalThemes(local);
    m_themes.append(theme);
    save();
    m_center->post(notifications::ThemeDownload);
}

void ThemeManager::importTheme(const ThemePtr &theme)
{
    if (!theme) {
        qCWarning(lcThemes) << "importTheme called without a theme";
        return;
    }
    if (theme->id().isEmpty() || firstWithId(m_themes, theme->id()))
        theme->setId(generateID());
    installTheme(theme);
}

ThemeServerClient *ThemeManager::server()
{
    // Created on first use: most runs never talk to the server.
    if (!m_server)
        m_server = new ThemeServerClient(this, m_store, m_center, this);
    return m_server;
}

void ThemeManager::fetchThemes()
{
    server()->fetchThemes();
}

void ThemeManager::uploadTheme()
{
    server()->uploadTheme();
}

bool ThemeManager::isSavedWithTheme(const Theme &theme) const
{
    const QList<ThemePtr> local = localThemes();
    return std::any_of(local.begin(), local.end(), [&](const ThemePtr &t) { return *t == theme; });
}

bool ThemeManager::isStandardWithTheme(const Theme &theme) const
{
    const qsizetype position = indexOfEqual(theme);
    return position >= 0 && position < kStandardThemesCount;
}

QString ThemeManager::generateID() const
{
    for (;;) {
        const quint32 n = m_random ? m_random(kIdBound) : QRandomGenerator::global()->bounded(kIdBound);
        QString id = QString::number(n);
        if (!firstWithId(m_themes, id))
            return id;
    }
}

void ThemeManager::setRandomSource(RandomSource source)
{
    m_random = std::move(source);
}

qsizetype ThemeManager::indexOfEqual(const Theme &theme) const
{
    for (qsizetype i = 0; i < m_themes.size(); ++i) {
        if (*m_themes.at(i) == theme)
            return i;
    }
    return -1;
}

ThemePtr ThemeManager::firstWithId(const QList<ThemePtr> &list, const QString &id)
{
    for (const ThemePtr &theme : list) {
        if (theme->id() == id)
            return theme;
    }
    return {};
}

void ThemeManager::fail(const QString &message)
{
    Alerts::showWithTitle(u"Error"_s, message, AlertStyle::Critical);
}

} // namespace lumadeck
