// gamma_probe: prints the gamma ramps of the first active CRTC of $DISPLAY
// in the text form Lumadeck saves them in, for the end-to-end tests.
#include "platform/XRandrGamma.h"

#include <cstdio>

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("gamma_probe: cannot connect to the X server\n", stderr);
        return 1;
    }
    int status = 1;
    {
        const lumadeck::XRandrGamma device(connection, QString());
        if (const auto ramps = device.read()) {
            const QByteArray text = ramps->toText();
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            status = 0;
        } else {
            std::fputs("gamma_probe: no gamma ramps\n", stderr);
        }
    }
    xcb_disconnect(connection);
    return status;
}
