#include "app/WelcomeController.h"

#include "app/SettingsKeys.h"
#include "app/SettingsStore.h"

#include <QEasingCurve>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumadeck {

namespace {
constexpr QSize kWindowSize(480, 340);

QLabel *makeImage(const QString &resource, int size, const QString &accessibleName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Monochrome artwork, tinted with the window's text colour like any
    // symbolic icon.
    QPixmap pixmap = QIcon(resource).pixmap(size, size);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignHCenter);
    label->setAccessibleName(accessibleName);
    return label;
}

QLabel *makeText(const QString &text, QWidget *parent, bool heading = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    if (heading) {
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * 1.5);
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}
} // namespace

WelcomeController::WelcomeController(SettingsStore *settings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("WelcomeWindow"));
    setWindowTitle(tr("Welcome to Lumadeck"));
    setAccessibleName(windowTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumadeck.svg")));
    setFixedSize(kWindowSize);

    m_welcomeView = buildWelcomeView();
    m_welcomeView->setGeometry(0, 0, kWindowSize.width(), kWindowSize.height());
}

QWidget *WelcomeController::buildWelcomeView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("welcomeView"));
    view->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(makeImage(QStringLiteral(":/icons/lumadeck.svg"), 96, tr("Lumadeck"), view));
    layout->addWidget(makeText(tr("Welcome to Lumadeck"), view, true));
    layout->addWidget(makeText(tr("Push the mouse pointer against the edge of your screen and the panel "
                                  "slides in. Move away and it slides out again."),
                               view));
    layout->addStretch();
    auto *next = new QPushButton(tr("Next"), view);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setAccessibleName(tr("Next"));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &WelcomeController::nextPress);
    layout->addWidget(next, 0, Qt::AlignRight);
    return view;
}

QWidget *WelcomeController::buildMenubarView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("menubarView"));
    view->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(makeImage(QStringLiteral(":/icons/menubar.svg"), 64, tr("Tray icon"), view));
    layout->addWidget(makeText(tr("Lumadeck lives in the tray"), view, true));
    layout->addWidget(makeText(tr("Open its menu to show the panel, change the preferences or quit. "
                                  "The screen, side and activation are yours to set in the preferences."),
                               view));
    layout->addStretch();
    auto *done = new QPushButton(tr("Done"), view);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setAccessibleName(tr("Done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &WelcomeController::donePress);
    layout->addWidget(done, 0, Qt::AlignRight);
    return view;
}

bool WelcomeController::showsFirstStep() const
{
    return m_welcomeView && m_welcomeView->parentWidget() == this;
}

void WelcomeController::nextPress()
{
    advanceToSecondStep();
}

void WelcomeController::panelTrigger()
{
    if (showsFirstStep())
        advanceToSecondStep();
}

void WelcomeController::advanceToSecondStep()
{
    if (m_menubarView)
        return; // already sliding or slid in
    m_menubarView = buildMenubarView();
    const int w = width();
    m_menubarView->setGeometry(w, 0, w, height());
    m_menubarView->show();
    m_menubarView->raise();

    auto *slide = new QPropertyAnimation(m_menubarView, "pos", this);
    slide->setDuration(kSlideDurationMs);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(QPoint(w, 0));
    slide->setEndValue(QPoint(0, 0));
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        if (m_welcomeView) {
            m_welcomeView->hide();
            m_welcomeView->setParent(nullptr);
            m_welcomeView->deleteLater();
        }
        Q_EMIT stepAdvanced();
    });
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void WelcomeController::donePress()
{
    hide();
    m_settings->setValue(keys::Launched, true);
}

} // namespace lumadeck
