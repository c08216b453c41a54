/*
 * Builds a fixed-size, always-on-top first-run window whose two step views both come from one
 * Step-driven builder. The constructor makes only the first view. nextPress or panelTrigger builds
 * the second view just past the right edge and animates its position to the origin. When that
 * slide ends, the first view is detached and scheduled for deletion, which is what showsFirstStep
 * tests, and stepAdvanced is emitted. donePress hides the window and stores the Launched key in
 * the settings store.
 */
#include "app/WelcomeController.h"

#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"

#include <QEasingCurve>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumadeck {

namespace {
// The same size serves as the window's fixed size and as each step view's geometry, so a view
// always covers the whole window.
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
        // For example, a 10 pt default font becomes a 15 pt bold heading.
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
    // The window has no layout, so this view would keep a default size unless its geometry is set
    // by hand.
    m_welcomeView->setGeometry(0, 0, kWindowSize.width(), kWindowSize.height());
}

QWidget *WelcomeController::buildStep(const Step &step)
{
    auto *view = new QWidget(this);
    view->setObjectName(step.objectName);
    // An opaque background lets the second view hide the first as it slides over it.
    view->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(makeImage(step.image, step.imageSize, step.imageName, view));
    layout->addWidget(makeText(step.heading, view, true));
    layout->addWidget(makeText(step.body, view));
    layout->addStretch();
    auto *button = new QPushButton(step.buttonText, view);
    button->setObjectName(step.buttonName);
    button->setAccessibleName(step.buttonText);
    // As the default button, it is pressed by Enter.
    button->setDefault(true);
    // The member pointer from the Step is invoked on this controller, not on the view.
    connect(button, &QPushButton::clicked, this, step.action);
    layout->addWidget(button, 0, Qt::AlignRight);
    return view;
}

QWidget *WelcomeController::buildWelcomeView()
{
    return buildStep({QStringLiteral("welcomeView"), QStringLiteral(":/icons/lumadeck.svg"), 96, tr("Lumadeck"),
                      tr("Welcome to Lumadeck"),
                      tr("Push the mouse pointer against the edge of your screen and the panel slides in. "
                         "Move away and it slides out again."),
                      tr("Next"), QStringLiteral("nextButton"), &WelcomeController::nextPress});
}

QWidget *WelcomeController::buildMenubarView()
{
    return buildStep({QStringLiteral("menubarView"), QStringLiteral(":/icons/menubar.svg"), 64, tr("Tray icon"),
                      tr("Lumadeck lives in the tray"),
                      tr("Open its menu to show the panel, change the preferences or quit. "
                         "The screen, side and activation are yours to set in the preferences."),
                      tr("Done"), QStringLiteral("doneButton"), &WelcomeController::donePress});
}

bool WelcomeController::showsFirstStep() const
{
    // The QPointer turns null once the view is deleted, and the parent check turns false as soon
    // as the slide has detached it.
    return m_welcomeView && m_welcomeView->parentWidget() == this;
}

void WelcomeController::nextPress()
{
    advanceToSecondStep();
}

void WelcomeController::panelTrigger()
{
    // During a running slide the first view is still a child, but advanceToSecondStep then returns
    // early.
    if (showsFirstStep())
        advanceToSecondStep();
}

void WelcomeController::advanceToSecondStep()
{
    // A set pointer means the second view exists, so repeated presses never build another one.
    if (m_menubarView)
        return; // already sliding or slid in
    m_menubarView = buildMenubarView();
    const int w = width();
    // With the 480 px window, the view starts at (480, 0), sized 480 x 340, just outside the
    // visible area.
    m_menubarView->setGeometry(w, 0, w, height());
    m_menubarView->show();
    // Raised so that it paints above the first view while it slides in.
    m_menubarView->raise();

    auto *slide = new QPropertyAnimation(m_menubarView, "pos", this);
    slide->setDuration(kSlideDurationMs);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(QPoint(w, 0));
    slide->setEndValue(QPoint(0, 0));
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        if (m_welcomeView) {
            m_welcomeView->hide();
            // Detaching makes showsFirstStep false at once; deleteLater frees the view afterwards.
            m_welcomeView->setParent(nullptr);
            m_welcomeView->deleteLater();
        }
        Q_EMIT stepAdvanced();
    });
    m_slide = slide;
    // The animation deletes itself when it stops, and the m_slide QPointer then clears.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void WelcomeController::donePress()
{
    hide();
    // Stored after hiding; this key is what marks the first run as done.
    m_settings->setValue(keys::Launched, true);
}

} // namespace lumadeck
