#pragma once

#include "core/NotificationCenter.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lumadeck {

class ThemeManager;

// The sheet that uploads the selected theme to the theme server under an
// author name: the user's login name to begin with, "Anonymous" at a press.
// It stays open, its buttons off, until the server answers; it closes when
// the upload succeeded.
class ThemeUploadController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeUploadController)

public:
    static constexpr int kMaxAuthorLength = 128;

    ThemeUploadController(ThemeManager *themes, NotificationCenter *center, QWidget *parent = nullptr);
    ~ThemeUploadController() override;

    // The name of the user running the program; "Anonymous" when there is
    // none to be found.
    static QString loginName();

    void anonymousPress();
    void uploadPress();
    void themeServerResponse(bool success);
    bool isUploading() const { return m_uploading; }

    QLineEdit *authorTextField() const { return m_authorTextField; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QPushButton *uploadButton() const { return m_uploadButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *anonymousButton() const { return m_anonymousButton; }

public Q_SLOTS:
    // Refused while an upload is on its way: its answer closes the sheet.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setBusy(bool busy);

    ThemeManager *m_themes;
    NotificationCenter *m_center;
    NotificationCenter::ObserverId m_observer = 0;
    QLabel *m_imageView;
    QLabel *m_titleLabel;
    QLineEdit *m_authorTextField;
    QProgressBar *m_progressIndicator;
    QPushButton *m_uploadButton;
    QPushButton *m_cancelButton;
    QPushButton *m_anonymousButton;
    bool m_uploading = false;
};

} // namespace lumadeck
