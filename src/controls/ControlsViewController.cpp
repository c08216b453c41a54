#include "controls/ControlsViewController.h"

#include <QVBoxLayout>
#include <QWidget>

namespace lumadeck {

ControlsViewController::ControlsViewController(QObject *parent)
    : QObject(parent)
    , m_view(new QWidget)
    , m_stack(new QVBoxLayout(m_view))
{
    m_view->setObjectName(QStringLiteral("ControlsViewController"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
}

ControlsViewController::~ControlsViewController()
{
    // The panel may have reparented the view; delete it only if nobody did.
    if (m_view && !m_view->parent())
        delete m_view;
}

void ControlsViewController::setUp()
{
    // The panes are added here by the page itself.
}

} // namespace lumadeck
