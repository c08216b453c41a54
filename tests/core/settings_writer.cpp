// Test helper: writes settings the way the application does, reports that it
// did, then keeps its event loop running until it is killed.
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace lumadeck;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    SettingsStore store(args.at(1));
    store.setValue("animationDuration"_L1, 0.2);
    if (args.at(2) == u"rapid"_s) {
        for (int i = 0; i < 2000; ++i) {
            store.setValue("location"_L1, u"value-%1"_s.arg(i));
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
    } else {
        store.setValue("location"_L1, u"right"_s);
    }
    QTextStream(stdout) << "written" << Qt::endl;
    return QCoreApplication::exec();
}
