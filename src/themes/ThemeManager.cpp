/*
 * Keeps three things in step: the working list of themes (fresh built-ins first, then stored
 * ones), the selected theme, and the JSON list stored under the themes settings key. Construction
 * runs load(), which rebuilds the working list, copies aside any stored value that did not decode
 * whole, writes the list back and restores the selection. The editing operations find themes by
 * value in fresh decodes from localThemes(), write the stored list through setLocalThemes(), and
 * then save() re-encodes it once more. The process-wide instance lives in g_shared, and
 * g_ownsShared records whether shared() created it.
 */
#include "themes/ThemeManager.h"

#include "core/Alerts.h"
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/ThemeServerClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>

Q_LOGGING_CATEGORY(lcThemes, "lumadeck.themes")

using namespace Qt::StringLiterals;

namespace lumadeck {

namespace {
// Null until the first shared() call, and again after setShared(nullptr) or after the installed
// instance is destroyed.
ThemeManager *g_shared = nullptr;
// True only for an instance that shared() allocated itself, so setShared() knows whether it may
// delete the old one.
bool g_ownsShared = false;

// Each call gives a new heap copy, so two pointers made from the same Theme are distinct objects
// even when they compare equal.
ThemePtr makeTheme(const Theme &theme)
{
    return std::make_shared<Theme>(theme);
}

// Copies of unreadable stored themes: defaults.json.corrupt-themes-<time>.
constexpr QLatin1StringView kAsideKind{"themes"};

// A scalar cannot be a JSON document on its own, so it is wrapped in a one-element array, encoded
// compactly and stripped of its brackets: the number 5 encodes as "[5]" and comes out as "5" plus
// a newline. Arrays and objects are written as indented documents.
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson();
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2) + '\n';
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
    // Deletes the old instance only when shared() made it and it is not the one being installed,
    // so installing the current instance again does not destroy it.
    if (g_shared && g_ownsShared && g_shared != manager)
        delete g_shared;
    g_shared = manager;
    // From here on the instance belongs to the caller. setShared(nullptr) leaves g_shared null, so
    // the next shared() builds a new owned one.
    g_ownsShared = false;
}

ThemeManager::ThemeManager(SettingsStore *store, NotificationCenter *center, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_center(center)
{
    Q_ASSERT(store && center);
    // m_theme is taken from m_themes.first() inside load(), which relies on the built-ins being
    // appended before anything else.
    load();
}

ThemeManager::~ThemeManager()
{
    // Clears the global only when it points here, so shared() never hands out a destroyed
    // instance.
    if (g_shared == this) {
        g_shared = nullptr;
        g_ownsShared = false;
    }
}

void ThemeManager::load()
{
    // The built-ins fill indices 0 to kStandardThemesCount-1, and the duplicate check below tells
    // them apart from stored themes by that index range.
    for (const Theme &builtIn : Theme::builtInThemes())
        m_themes.append(makeTheme(builtIn));

    // Runs before the themes key is read and rewritten, so old copies leave the settings on the
    // same start.
    moveOldCopiesOutOfTheSettings();

    // Start-up writes the whole working list back, so anything in the stored
    // value that cannot be carried over would be lost with that write. Such a
    // value is copied aside first.
    const QJsonValue stored = m_store->value(keys::Themes);
    // Stays empty when the stored value carried over whole; any reason at all causes the copy
    // aside.
    QString malformed;
    if (stored.isArray()) {
        const QJsonArray list = stored.toArray();
        QStringList problems;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonValue entry = list.at(i);
            // Entries that are not objects are dropped from the working list, but they are
            // recorded so the raw value is kept in a file before saveAll() overwrites it.
            if (!entry.isObject()) {
                problems.append(u"entry %1 is not a dictionary"_s.arg(i));
                continue;
            }
            QStringList entryProblems;
            Theme theme = Theme::fromDictionary(entry.toObject(), &entryProblems);
            for (const QString &problem : std::as_const(entryProblems))
                problems.append(u"entry %1, %2"_s.arg(i).arg(problem));
            // Checks against the list built so far. Stored ids "5" and "5": the first is appended
            // at index 4, the second finds taken = 4, which is not a built-in slot, and is given a
            // fresh id.
            const qsizetype taken = indexOfId(theme.id());
            // Stored copies of the built-ins give way to the fresh ones.
            if (taken >= 0 && taken < kStandardThemesCount)
                continue;
            if (taken >= 0) {
                // Two stored themes with one id: both are the user's, so the
                // later one gets an id of its own.
                const QString fresh = generateID();
                qCWarning(lcThemes).noquote()
                    << u"Stored theme \"%1\" has the id \"%2\" of an earlier theme; it now has the id \"%3\""_s.arg(
                           theme.name(), theme.id(), fresh);
                theme.setId(fresh);
            }
            m_themes.append(makeTheme(theme));
        }
        // Problems from all entries are joined into one reason string, each one prefixed with its
        // entry index.
        malformed = problems.join(u"; "_s);
    } else if (!stored.isUndefined() && !stored.isNull()) {
        // An undefined or null value only means nothing was stored yet; any other value that is
        // not an array counts as malformed.
        malformed = u"the value is not a list"_s;
    }
    if (!malformed.isEmpty())
        setAsideMalformedThemes(stored, malformed);

    // From here on the stored list mirrors m_themes, including the built-ins and any renumbered
    // duplicates.
    saveAll();

    // Falls back to the first built-in when no selection is stored or its id matches no theme.
    // Nothing is posted and the selection key is not rewritten.
    m_theme = m_themes.first();
    if (const std::optional<QString> selected = m_store->read(keys::SelectedTheme)) {
        if (ThemePtr match = firstWithId(m_themes, *selected))
            m_theme = match;
    }
}

void ThemeManager::setAsideMalformedThemes(const QJsonValue &stored, const QString &reason)
{
    // keepAside returns an empty path when the copy could not be written. Loading still goes on to
    // rewrite the themes.
    const QString path = m_store->keepAside(QString(kAsideKind), jsonText(stored));
    const QString where = path.isEmpty() ? u"no file (it could not be written)"_s : path;
    qCWarning(lcThemes).noquote()
        << u"Stored themes could not all be read (%1); kept the stored value in %2 before rewriting the themes"_s.arg(
               reason, where);
}

void ThemeManager::moveOldCopiesOutOfTheSettings()
{
    // Earlier versions kept copies of unreadable themes as settings keys of
    // their own, which every start then read again; they go to files beside
    // the settings like any new copy.
    const QString oldPrefix = QString(keys::Themes.name) + u".corrupt-"_s;
    // Iterates over a snapshot, so removing keys from the store inside the loop does not disturb
    // the iteration.
    const QJsonObject all = m_store->toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.key().startsWith(oldPrefix))
            continue;
        // A key is removed only after its value was written to a file; if that fails, the key
        // stays and is tried again on the next start.
        if (m_store->keepAside(QString(kAsideKind), jsonText(it.value())).isEmpty())
            continue;
        // The UTF-8 bytes are held in a local because QLatin1StringView only views a buffer and
        // must not outlive it.
        const QByteArray key = it.key().toUtf8();
        m_store->remove(QLatin1StringView(key));
    }
}

QList<ThemePtr> ThemeManager::localThemes() const
{
    QList<ThemePtr> result;
    const std::optional<QJsonArray> list = m_store->read(keys::Themes);
    if (!list)
        return result;
    result.reserve(list->size());
    // Every call decodes new objects, so the results never share pointers with m_themes; callers
    // match entries with Theme's operator==.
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
    // The selection is never null, so a null argument leaves it unchanged and posts nothing.
    if (!theme) {
        qCWarning(lcThemes) << "Refused to select no theme; the selection stays" << m_theme->id();
        return;
    }
    m_theme = theme;
    // The selection is assigned before the post, so observers calling theme() already see the new
    // theme.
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
    // Decoding and then re-encoding the stored list writes every entry in the form that
    // dictionary() produces.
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
    // After an upload the theme already has its new id, so oldId is what finds its stored copy.
    const QString lookFor = oldId.value_or(theme->id());
    const ThemePtr storedCopy = firstWithId(localThemes(), lookFor);
    if (!storedCopy) {
        fail(u"Unable to save theme: Local original not found"_s);
        return false;
    }
    QList<ThemePtr> local = localThemes();
    // The local list is a fresh decode, so the entry is found by value equality with storedCopy
    // rather than by pointer.
    const auto it = std::find_if(local.begin(), local.end(), [&](const ThemePtr &t) { return *t == *storedCopy; });
    if (it == local.end()) {
        fail(u"Unable to save theme: Original was not found"_s);
        return false;
    }
    *it = theme;
    // m_themes is not touched; only the stored list changes, and save() then re-reads and rewrites
    // it.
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
    // The edited object must sit in the working list, because the stored copy of its source goes
    // back into that slot.
    const qsizetype position = indexOfEqual(*theme);
    if (position < 0) {
        fail(u"Unable to save theme: Original was not loaded"_s);
        return false;
    }

    // The object is renamed and renumbered in place, so every holder of this pointer, the
    // selection included, now holds the new theme. generateID() avoids every id in m_themes,
    // including the old id this object still carries.
    theme->setId(generateID());
    theme->setName(name);

    m_themes.append(theme);
    QList<ThemePtr> local = localThemes();
    local.append(theme);
    setLocalThemes(local);

    // The source's slot gets a fresh decode of its stored entry, which drops the unsaved edits
    // there; the edited object now lives only at the end of the list.
    m_themes[position] = storedCopy;
    save();
    return true;
}

bool ThemeManager::reset()
{
    // Matches by value; a selected theme with unsaved edits is still found because m_themes holds
    // that same object.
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
    // A null theme maps to -1 and fails the same way as a theme that is not in the list.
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

bool ThemeManager::installTheme(const ThemePtr &theme)
{
    if (!theme) {
        qCWarning(lcThemes) << "installTheme called without a theme";
        return false;
    }
    // An id counts as taken when either the working list or the stored list has it.
    if (const qsizetype taken = indexOfId(theme->id()); taken >= 0 || firstWithId(localThemes(), theme->id())) {
        // Only an equal theme under the same id in the working list counts as already installed;
        // that case returns false without an alert.
        if (taken >= 0 && *m_themes.at(taken) == *theme) {
            qCInfo(lcThemes).noquote() << u"Theme \"%1\" is already installed"_s.arg(theme->name());
            return false;
        }
        // Another theme has the id: the one in place stays as it is.
        const QString fresh = generateID();
        qCWarning(lcThemes).noquote()
            << u"Installed theme \"%1\" has the id \"%2\" of a theme already here; it gets the id \"%3\""_s.arg(
                   theme->name(), theme->id(), fresh);
        theme->setId(fresh);
    }
    QList<ThemePtr> local = localThemes();
    local.append(theme);
    setLocalThemes(local);
    m_themes.append(theme);
    save();
    // Posted only after both the stored list and the working list hold the theme.
    m_center->post(notifications::ThemeDownload);
    return true;
}

bool ThemeManager::importTheme(const ThemePtr &theme)
{
    if (!theme) {
        qCWarning(lcThemes) << "importTheme called without a theme";
        return false;
    }
    // generateID() returns an id that is not in m_themes, so installTheme never takes its "already
    // installed" branch for a renumbered import.
    if (theme->id().isEmpty() || firstWithId(m_themes, theme->id()))
        theme->setId(generateID());
    return installTheme(theme);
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
        // Loops until it draws an id that is not in the working list; a replacement source must
        // therefore return an unused value at some point. A draw of 42 gives "42", with no
        // padding.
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

qsizetype ThemeManager::indexOfId(const QString &id) const
{
    for (qsizetype i = 0; i < m_themes.size(); ++i) {
        if (m_themes.at(i)->id() == id)
            return i;
    }
    return -1;
}

qsizetype ThemeManager::indexOfEqual(const Theme &theme) const
{
    for (qsizetype i = 0; i < m_themes.size(); ++i) {
        if (*m_themes.at(i) == theme)
            return i;
    }
    return -1;
}

// Dereferences every entry, so the list must not hold null pointers.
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
    // Only shows the alert; each caller returns false itself.
    Alerts::showWithTitle(u"Error"_s, message, AlertStyle::Critical);
}

} // namespace lumadeck
