/*
 * Holds the process-wide state that Guard checks around each handler: a flag that holds off
 * handlers, and a window to close once the running handler ends. While such a window waits to
 * close, HandleException shows nothing.
 */
#include "application.h"

#include "error_box.h"
#include "exception.h"

#include <QPointer>
#include <QWidget>

namespace {

bool gHeld = false;
// A QPointer, so it becomes null by itself if the window is destroyed before the handler ends.
QPointer<QWidget> gClosing;

} // namespace

void HandleException(const std::exception& error)
{
    if (gClosing)
        return;
    // The program's own Exception shows its Message(); any other error shows what(), decoded from
    // the local 8-bit encoding.
    const auto* own = dynamic_cast<const Exception*>(&error);
    ShowErrorBox(own ? own->Message() : QString::fromLocal8Bit(error.what()));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(ApplicationTitle(applicationFilePath()));
    setQuitOnLastWindowClosed(true);
}

void HoldHandlers(bool held) { gHeld = held; }

bool HandlersHeld() { return gHeld; }

void CloseAfterHandler(QWidget* window) { gClosing = window; }

void CloseIfAsked()
{
    if (QWidget* window = gClosing.data()) {
        // Cleared before close(), so a Guard reached while the window closes finds nothing left to
        // close.
        gClosing.clear();
        window->close();
    }
}
