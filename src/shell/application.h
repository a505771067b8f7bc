#pragma once

#include <QApplication>
#include <exception>
#include <utility>

class QWidget;

// Shows an error that ended a handler: the application's top-level handler. Shows nothing while
// a window waits to close (see CloseAfterHandler).
void HandleException(const std::exception& error);

// While a handler waits for long work, no other handler may start: input is held off where it
// arrives, and a handler reached another way (an accessibility action presses a button directly)
// is not run.
void HoldHandlers(bool held);
bool HandlersHeld();
// Closes the window once the running handler has ended; the error that ends it is not shown.
void CloseAfterHandler(QWidget* window);
void CloseIfAsked();

// Runs one event handler under the application's guard. Handlers never catch: an error ends the
// handler at its failing step, is shown in the error box, and the message loop goes on.
// Every handler the window wires runs through here, so no exception ever unwinds through Qt's
// event dispatch. Returns whether the handler ran to its end.
template <typename Handler>
bool Guard(Handler&& handler)
{
    if (HandlersHeld())
        return false;
    bool ended = true;
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        HandleException(error);
        ended = false;
    }
    CloseIfAsked();
    return ended;
}

// The application object: the main window stands on the task bar, the loop runs until it closes.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
};
