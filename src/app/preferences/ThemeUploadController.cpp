/*
 * Runs the "Share Theme" sheet. It prefills the author from loginName(); on Upload it writes the
 * author into the store's current theme, sets the busy state and calls
 * ThemeManager::uploadTheme(). The answer arrives as a ThemeServerResponse notification, observed
 * only while the sheet is shown. That answer clears the busy state and accepts the sheet on
 * success. While busy, all three buttons are disabled and reject() is ignored, so Escape cannot
 * close the sheet either.
 */
#include "app/preferences/ThemeUploadController.h"

#include "core/Alerts.h"
#include "core/SettingsKeys.h"
#include "themes/ThemeManager.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace lumadeck {

ThemeUploadController::ThemeUploadController(ThemeManager *themes, NotificationCenter *center, QWidget *parent)
    : QDialog(parent)
    , m_themes(themes)
    , m_center(center)
    , m_imageView(new QLabel(this))
    , m_titleLabel(new QLabel(this))
    , m_authorTextField(new QLineEdit(this))
    , m_progressIndicator(new QProgressBar(this))
    , m_uploadButton(new QPushButton(tr("Upload"), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
    , m_anonymousButton(new QPushButton(tr("Anonymous"), this))
{
    setObjectName(QStringLiteral("ThemeUpload"));
    setWindowTitle(tr("Share Theme"));
    setAccessibleName(tr("Share theme"));
    setWindowModality(Qt::WindowModal);

    // Drawn in the text colour, as a template image would be.
    const QIcon icon = QIcon::fromTheme(QStringLiteral("document-send"), QIcon::fromTheme(QStringLiteral("go-up")));
    if (!icon.isNull())
        m_imageView->setPixmap(icon.pixmap(48, 48, QIcon::Normal));
    m_imageView->setAccessibleName(tr("Upload"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setAccessibleName(tr("Theme to upload"));

    auto *authorLabel = new QLabel(tr("Author:"), this);
    authorLabel->setBuddy(m_authorTextField);
    m_authorTextField->setAccessibleName(tr("Author"));
    m_authorTextField->setMaxLength(kMaxAuthorLength);
    m_authorTextField->setMinimumWidth(220);
    // A 0–0 range turns the bar into an endless busy indicator instead of a percentage.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setMaximumHeight(6);
    m_progressIndicator->setAccessibleName(tr("Uploading"));
    m_progressIndicator->hide();
    // Only Upload is the default button, so Return uploads instead of pressing Anonymous or
    // Cancel.
    m_uploadButton->setDefault(true);
    m_anonymousButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    m_anonymousButton->setToolTip(tr("Share the theme without your name"));

    auto *header = new QHBoxLayout;
    header->addWidget(m_imageView);
    header->addWidget(m_titleLabel, 1);
    auto *author = new QHBoxLayout;
    author->addWidget(authorLabel);
    author->addWidget(m_authorTextField, 1);
    author->addWidget(m_anonymousButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_uploadButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(author);
    layout->addWidget(m_progressIndicator);
    layout->addLayout(buttons);

    connect(m_anonymousButton, &QPushButton::clicked, this, &ThemeUploadController::anonymousPress);
    connect(m_uploadButton, &QPushButton::clicked, this, &ThemeUploadController::uploadPress);
    // Cancel goes through the overridden reject, so it does nothing during an upload.
    connect(m_cancelButton, &QPushButton::clicked, this, &ThemeUploadController::reject);
}

ThemeUploadController::~ThemeUploadController()
{
    if (m_observer)
        m_center->removeObserver(m_observer);
}

QString ThemeUploadController::loginName()
{
    // USER is tried first, then LOGNAME, each trimmed. Blank values fall through to the password
    // database entry for the real user id, and only then to the translated "Anonymous".
    for (const char *variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return tr("Anonymous");
}

void ThemeUploadController::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Registered once per showing; hideEvent removes it, so server answers are only heard while
    // the sheet is visible.
    if (!m_observer) {
        m_observer = m_center->addObserver(notifications::ThemeServerResponse, this,
                                           NotificationCenter::ObjectCallback([this](const QVariant &object) {
                                               themeServerResponse(object.toBool());
                                           }));
    }
    // Reopening during an upload keeps the author and title being sent. Otherwise both are
    // refilled: the login name, cut to kMaxAuthorLength, and the current theme's name.
    if (!m_uploading) {
        m_authorTextField->setText(loginName().left(kMaxAuthorLength));
        m_titleLabel->setText(tr("Upload %1").arg(m_themes->theme()->name()));
    }
}

void ThemeUploadController::hideEvent(QHideEvent *event)
{
    if (m_observer) {
        m_center->removeObserver(m_observer);
        m_observer = 0;
    }
    QDialog::hideEvent(event);
}

void ThemeUploadController::anonymousPress()
{
    m_authorTextField->setText(tr("Anonymous"));
}

void ThemeUploadController::uploadPress()
{
    if (m_uploading)
        return;
    // A blank or whitespace-only author is refused with an alert and nothing is sent; surrounding
    // spaces are trimmed off the stored name.
    const QString author = m_authorTextField->text().trimmed();
    if (author.isEmpty()) {
        Alerts::showWithTitle(tr("Error"), tr("Please enter an author name."), AlertStyle::Critical);
        return;
    }
    // The author goes into the live theme before uploadTheme() is called, so the upload carries
    // it.
    m_themes->theme()->setAuthor(author);
    setBusy(true);
    m_themes->uploadTheme();
}

void ThemeUploadController::themeServerResponse(bool success)
{
    // Any answer ends the busy state. On failure the sheet stays open with its buttons enabled
    // again, so the user can retry or cancel.
    setBusy(false);
    if (success)
        accept();
}

void ThemeUploadController::setBusy(bool busy)
{
    // uploadPress and reject both read m_uploading, and only this method changes it.
    m_uploading = busy;
    m_progressIndicator->setVisible(busy);
    for (QPushButton *button : {m_uploadButton, m_cancelButton, m_anonymousButton})
        button->setEnabled(!busy);
}

void ThemeUploadController::reject()
{
    if (m_uploading)
        return;
    QDialog::reject();
}

} // namespace lumadeck
