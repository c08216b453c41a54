/*
 * A modal dialog that lists the server's themes over the current desktop picture. Showing it
 * subscribes to the theme-server response, builds the rows from the themes the manager already
 * holds, starts a fetch with a busy bar and starts polling the picture path. Hiding it
 * unsubscribes and stops the polling. Each response hides the bar and rebuilds the rows, marking
 * as installed those whose id matches a local theme. Pictures are read in the background, and a
 * generation counter drops any read that a newer path has overtaken.
 */
#include "app/preferences/ThemeBrowserController.h"

#include "app/preferences/BackgroundTask.h"
#include "app/preferences/ServerThemeList.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"
#include "ui/ImageToFit.h"

#include <QDialogButtonBox>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace lumadeck {

namespace {

// Desktop pictures larger than this are read scaled down: the sheet is a
// few hundred points wide.
constexpr int kMaxPictureSide = 4096;
// Filled behind the list while no picture has been read.
const QColor kPlainBackdrop(0x4b, 0x5d, 0x73);

// The desktop picture (or a plain colour) behind the list.
class Backdrop final : public QWidget
{
public:
    explicit Backdrop(const QImage *image, QWidget *parent)
        : QWidget(parent)
        , m_image(image)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Reads the controller's image through the pointer on each paint, so a new image shows
        // after update().
        if (m_image->isNull())
            painter.fillRect(rect(), kPlainBackdrop);
        else
            painter.drawImage(rect(), *m_image);
    }

private:
    const QImage *m_image;
};

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the image file, so rotated photos appear upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An 8000 by 6000 picture is read as 4096 by 3072; when the reader cannot tell the size in
    // advance, the picture is read at full size.
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        reader.setScaledSize(size.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

ThemeBrowserController::ThemeBrowserController(ThemeManager *themes, NotificationCenter *center, QWidget *parent)
    : QDialog(parent)
    , m_themes(themes)
    , m_center(center)
    , m_scrollArea(new QScrollArea)
    , m_list(new ServerThemeList)
    , m_progressIndicator(new QProgressBar(this))
    , m_doneButton(new QPushButton(tr("Done"), this))
{
    setObjectName(QStringLiteral("ThemeBrowser"));
    setWindowTitle(tr("Browse Themes"));
    setAccessibleName(tr("Browse themes"));
    setWindowModality(Qt::WindowModal);

    auto *backdrop = new Backdrop(&m_image, this);
    backdrop->setMinimumSize(320, 360);
    // The scroll area's parent is the backdrop, and showPicture() relies on this to find the
    // backdrop.
    m_scrollArea->setParent(backdrop);
    m_scrollArea->setWidget(m_list);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The picture shows through the list around and between the rows.
    m_scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *backdropLayout = new QVBoxLayout(backdrop);
    backdropLayout->setContentsMargins(12, 12, 12, 12);
    backdropLayout->addWidget(m_scrollArea);

    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setAccessibleName(tr("Loading the server's themes"));
    m_progressIndicator->setMaximumHeight(6);
    m_progressIndicator->hide();
    m_doneButton->setAccessibleName(tr("Done"));
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(backdrop, 1);
    layout->addWidget(m_progressIndicator);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_doneButton);
    layout->addLayout(buttons);

    // While the dialog is shown, the timer checks whether the desktop picture has changed.
    m_timer.setInterval(kPictureIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ThemeBrowserController::updateImage);
}

ThemeBrowserController::~ThemeBrowserController()
{
    // Removes the subscription when the dialog is destroyed while it is still shown.
    if (m_observer)
        m_center->removeObserver(m_observer);
}

QWidget *ThemeBrowserController::tableView() const
{
    return m_list;
}

int ThemeBrowserController::rowCount() const
{
    return int(m_list->rows().size());
}

QPushButton *ThemeBrowserController::buttonForRow(int row) const
{
    return row >= 0 && row < rowCount() ? m_list->rows().at(row)->button() : nullptr;
}

void ThemeBrowserController::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The guard keeps a repeated show event from adding a second observer.
    if (!m_observer) {
        m_observer = m_center->addObserver(notifications::ThemeServerResponse, this,
                                           NotificationCenter::ObjectCallback([this](const QVariant &object) {
                                               themeServerResponse(object.toBool());
                                           }));
    }
    // Rows first come from the remote list the manager already holds; the response to the fetch
    // rebuilds them.
    reloadData();
    m_progressIndicator->show();
    m_themes->fetchThemes();
    updateImage();
    m_timer.start();
}

void ThemeBrowserController::hideEvent(QHideEvent *event)
{
    if (m_observer) {
        m_center->removeObserver(m_observer);
        // Zero means no subscription, which is what showEvent() and the destructor test.
        m_observer = 0;
    }
    m_timer.stop();
    QDialog::hideEvent(event);
}

void ThemeBrowserController::themeServerResponse(bool)
{
    m_progressIndicator->hide();
    reloadData();
}

void ThemeBrowserController::reloadData()
{
    const QList<ThemePtr> remote = m_themes->remoteThemes();
    m_list->setThemes(remote);
    const QList<ThemePtr> &local = m_themes->themes();
    for (int row = 0; row < rowCount(); ++row) {
        ServerThemeRow *item = m_list->rows().at(row);
        const QString id = item->theme()->id();
        item->setInstalled(std::any_of(local.begin(), local.end(), [&](const ThemePtr &t) { return t->id() == id; }));
        // setThemes() creates new rows and buttons on each rebuild, so connections do not pile up;
        // only the index is captured, and downloadPress() looks the theme up again.
        connect(item->button(), &QPushButton::clicked, this, [this, row] { downloadPress(row); });
    }
}

void ThemeBrowserController::downloadPress(int row)
{
    const QList<ThemePtr> &remote = m_themes->remoteThemes();
    // An index beyond either the current remote list or the rows is ignored.
    if (row < 0 || row >= remote.size() || row >= rowCount())
        return;
    const ThemePtr theme = remote.at(row);
    ServerThemeRow *item = m_list->rows().at(row);
    // A disabled button marks a theme that is already installed, so it is not installed again.
    if (!item->button()->isEnabled())
        return;
    m_themes->installTheme(theme);
    item->setInstalled(true);
}

void ThemeBrowserController::updateImage()
{
    if (!m_pictureLookup)
        return;
    QString path = m_pictureLookup();
    // The lookup may return a file: URL; it is turned into a local path before it is compared and
    // read.
    if (path.startsWith(QLatin1StringView("file:")))
        path = QUrl(path).toLocalFile();
    // An unchanged path skips the read, so each timer tick costs only the lookup.
    if (path.isEmpty() || path == m_wallpaperPath)
        return;
    m_wallpaperPath = path;
    // Each new path raises the generation: path A gets 1 and path B gets 2, so if A's read
    // finishes after B's started, 1 differs from 2 and A's picture is dropped.
    const quint64 generation = ++m_pictureGeneration;
    runInBackground<QImage>(
        this, [path] { return readPicture(path); },
        [this, generation](const QImage &picture) {
            if (generation != m_pictureGeneration)
                return;
            m_picture = picture;
            showPicture();
        });
}

void ThemeBrowserController::showPicture()
{
    QWidget *backdrop = m_scrollArea->parentWidget();
    // m_picture keeps the full picture as it was read, so every resize scales from it rather than
    // from an earlier fitted copy.
    m_image = imageToFitSize(m_picture, backdrop->size());
    backdrop->update();
}

void ThemeBrowserController::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Before the first picture arrives there is nothing to rescale; the plain colour fills any
    // size.
    if (!m_picture.isNull())
        showPicture();
}

} // namespace lumadeck
