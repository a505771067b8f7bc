#pragma once

#include <QObject>

#include "server_call.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// Waits for the server on the window's thread, inside the handler's own call: the window keeps
// painting while input is held off (dropped, never replayed: it would land on a window that has
// changed meanwhile). After half a second a busy cursor and a strip over the bottom of the result
// grid say what is happening; Esc, the strip's Stop button and the window's close button stop it.
class BusyWaiter : public QObject, public CallWaiter {
    Q_OBJECT
public:
    // `under` is the widget the strip lies over the bottom edge of. The waiter is to be installed
    // as the application's event filter after every other one, so that it sees input first; it
    // is not installed for each wait, since a filter installed while an event passes through the
    // filters makes that event meet the filters after it a second time.
    BusyWaiter(QWidget* window, QWidget* under);

    void wait(ServerCall& call) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showStrip();
    void stop();
    QString describe() const;

    QWidget* window_;
    QWidget* under_;
    QFrame* strip_;
    QLabel* text_;
    QPushButton* stopButton_;
    ServerCall* call_ = nullptr;
    bool busyShown_ = false;
};
