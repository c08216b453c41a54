#pragma once

#include <QString>

#include <functional>

namespace lumadeck {

// Alert and error helpers shared by every subsystem.
//
// showWithTitle() shows an application-modal alert with the title as the
// main text, the message as the informative text and one "OK" button. The
// core library has no widgets, so the alert is drawn by a presenter that the
// UI installs at start-up; without one the alert goes to the console.
enum class AlertStyle { Informational = 1, Critical = 2 };

struct Alerts {
    using Presenter = std::function<void(const QString &title, const QString &message, AlertStyle style)>;

    static void showWithTitle(const QString &title, const QString &message, AlertStyle style);
    // Installs the presenter and returns the previous one.
    static Presenter setPresenter(Presenter presenter);
};

// An error passed between parts: domain "org.pelmora.Lumadeck", a code
// (0 for nearly all) and a message that is its description.
struct Error {
    QString domain;
    int code = 0;
    QString message;

    QString localizedDescription() const { return message; }
};

Error errorWithMessage(const QString &message, int code = 0);

} // namespace lumadeck
