// The smallest tray program the start-up benchmark compares Lumadeck with:
// a QApplication, a tray icon with a five-entry menu, and a session bus name
// claimed before the event loop starts. Nothing else.
//
// The empty object at /org/pelmora/LumadeckBench lets the benchmark see when
// the main thread serves bus calls: QtDBus delivers calls to an object on the
// object's thread, while it answers Peer.Ping and calls to unknown paths on
// its own connection thread.
//
// Usage: bench_trivial_tray_app BUS_NAME

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUS_NAME\n", argv[0]);
        return 2;
    }
    QObject probe;
    QDBusConnection::sessionBus().registerObject(QStringLiteral("/org/pelmora/LumadeckBench"), &probe);
    if (!QDBusConnection::sessionBus().registerService(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot claim the bus name %s\n", argv[1]);
        return 1;
    }

    QMenu menu;
    menu.addSeparator();
    menu.addAction(QStringLiteral("About"));
    menu.addAction(QStringLiteral("Preferences..."));
    menu.addAction(QStringLiteral("Check for updates"));
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &app, &QCoreApplication::quit);

    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(0x33, 0x66, 0x99));
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setContextMenu(&menu);
    tray.show();

    return app.exec();
}
