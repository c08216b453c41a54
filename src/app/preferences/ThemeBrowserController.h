#pragma once

#include "core/NotificationCenter.h"
#include "themes/Theme.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QTimer>

#include <functional>

class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace lumadeck {

class ThemeManager;
class ServerThemeList;

// The sheet that lists the themes shared on the theme server, each
// previewed over the desktop picture, with a button per theme that installs
// it ("Download"), or shows that it is installed ("Installed").
//
// Showing the sheet starts a listing; whatever the outcome, the list then
// shows what the store's remoteThemes() holds (a failed listing leaves the
// previous list).
class ThemeBrowserController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeBrowserController)

public:
    static constexpr int kPictureIntervalMs = 1000;

    // Where the desktop picture comes from: the file shown on the primary
    // screen, empty when unknown. Called every second while the sheet is
    // shown, on the GUI thread, so it must answer from what it already
    // knows. Without one the list sits on a plain colour.
    using DesktopPictureLookup = std::function<QString()>;

    ThemeBrowserController(ThemeManager *themes, NotificationCenter *center, QWidget *parent = nullptr);
    ~ThemeBrowserController() override;

    void setDesktopPictureLookup(DesktopPictureLookup lookup) { m_pictureLookup = std::move(lookup); }

    // Installs the server theme on a row.
    void downloadPress(int row);
    void themeServerResponse(bool success);
    // Shows the desktop picture when it changed since last time.
    void updateImage();
    void reloadData();

    QWidget *tableView() const;
    QPushButton *buttonForRow(int row) const;
    int rowCount() const;
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QString wallpaperPath() const { return m_wallpaperPath; }
    // The picture behind the list, scaled and cropped; null while it is the
    // plain colour.
    QImage image() const { return m_image; }
    bool isPictureTimerActive() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture();

    ThemeManager *m_themes;
    NotificationCenter *m_center;
    DesktopPictureLookup m_pictureLookup;
    NotificationCenter::ObserverId m_observer = 0;
    QScrollArea *m_scrollArea;
    ServerThemeList *m_list;
    QProgressBar *m_progressIndicator;
    QPushButton *m_doneButton;
    QTimer m_timer;
    QString m_wallpaperPath;
    QImage m_picture; // as read, before fitting
    QImage m_image;
    quint64 m_pictureGeneration = 0;
};

} // namespace lumadeck
