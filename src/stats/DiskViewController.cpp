/*
 * Holds an empty pane view; the destructor deletes it only while no widget has adopted it as its
 * parent.
 */
#include "stats/DiskViewController.h"

#include "stats/PaneWidgets.h"

#include <QWidget>

namespace lumadeck {

DiskViewController::DiskViewController(QObject *parent)
    : QObject(parent)
    , m_view(panewidgets::makePane(QStringLiteral("DiskView")))
{}

DiskViewController::~DiskViewController()
{
    if (m_view && !m_view->parent())
        delete m_view;
}

} // namespace lumadeck
