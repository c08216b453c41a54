/*
 * Constructs the adaptor on its parent and reads the environment flag that requests it.
 */
#include "app/TestingAdaptor.h"

namespace lumadeck {

TestingAdaptor::TestingAdaptor(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{}

bool TestingAdaptor::requested()
{
    // An unset or non-numeric variable reads as 0, so only the value 1 turns the interface on.
    return qEnvironmentVariableIntValue(kEnvironmentVariable.data()) == 1;
}

} // namespace lumadeck
