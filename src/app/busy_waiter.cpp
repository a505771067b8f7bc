#include "busy_waiter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "application.h"

namespace {

using namespace std::chrono;

// Quick work looks as it always did: nothing shows before this.
constexpr auto kShowAfter = milliseconds(500);
// Nor is the window repainted halfway through quick work: events wait this long, as they did
// while the server was called on the window's own thread.
constexpr auto kQuietWait = milliseconds(40);
constexpr int kRefreshMs = 100;
constexpr int kStripHeight = 24;

QString elapsedText(ServerCall::Clock::duration elapsed)
{
    const auto seconds = duration_cast<std::chrono::seconds>(elapsed).count();
    QString text = QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds >= 3600)
        text = QStringLiteral("%1:%2").arg(seconds / 3600).arg(text.rightJustified(5, QLatin1Char('0')));
    return text;
}

// Input that would act on the window; a press on the window itself is passed on to the widget
// under the pointer, and held off there.
bool isHeldInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

bool isMousePress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}

// Assistive tools write into fields and the editor directly, past every event filter: what they
// wrote while a call ran is taken back once it has ended.
class KeptTexts {
public:
    explicit KeptTexts(const QWidget* window)
    {
        for (QLineEdit* field : window->findChildren<QLineEdit*>())
            fields_.append({field, field->text()});
        for (QPlainTextEdit* editor : window->findChildren<QPlainTextEdit*>())
            editors_.append({editor, editor->toPlainText()});
    }
    KeptTexts(const KeptTexts&) = delete;
    KeptTexts& operator=(const KeptTexts&) = delete;
    ~KeptTexts()
    {
        for (const auto& [field, text] : fields_)
            if (field && field->text() != text)
                field->setText(text);
        for (const auto& [editor, text] : editors_)
            if (editor && editor->toPlainText() != text)
                editor->setPlainText(text);
    }

private:
    QList<std::pair<QPointer<QLineEdit>, QString>> fields_;
    QList<std::pair<QPointer<QPlainTextEdit>, QString>> editors_;
};

} // namespace

BusyWaiter::BusyWaiter(QWidget* window, QWidget* under)
    : QObject(window), window_(window), under_(under), strip_(new QFrame(window)), text_(new QLabel(strip_)),
      stopButton_(new QPushButton(QStringLiteral("Stop"), strip_))
{
    strip_->setObjectName(QStringLiteral("progressStrip"));
    strip_->setAccessibleName(QStringLiteral("Progress"));
    strip_->setFrameShape(QFrame::StyledPanel);
    strip_->setAutoFillBackground(true);
    text_->setObjectName(QStringLiteral("progressText"));
    stopButton_->setObjectName(QStringLiteral("progressStop"));
    stopButton_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(strip_);
    layout->setContentsMargins(6, 0, 2, 0);
    layout->addWidget(text_, 1);
    layout->addWidget(stopButton_);
    strip_->hide();
    connect(stopButton_, &QPushButton::clicked, this, &BusyWaiter::stop);
}

void BusyWaiter::wait(ServerCall& call)
{
    if (call.waitFinished(kQuietWait))
        return;
    call_ = &call;
    // A press that is held off still moves the focus as it arrives: it goes back afterwards.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const KeptTexts texts(window_);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    call.setOnFinished([dispatcher] { dispatcher->wakeUp(); });
    HoldHandlers(true);
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, &BusyWaiter::refresh);
    ticks.start(kRefreshMs);
    while (!call.finished() && !call.abandoned()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        call.check();
    }
    // A login left behind ends later, on its own thread: it must not wake a loop that may be gone.
    call.setOnFinished({});
    HoldHandlers(false);
    strip_->hide();
    if (std::exchange(busyShown_, false))
        QApplication::restoreOverrideCursor();
    if (focus)
        focus->setFocus();
    call_ = nullptr;
}

void BusyWaiter::refresh()
{
    if (!call_ || ServerCall::Clock::now() - call_->started() < kShowAfter)
        return;
    if (!busyShown_) {
        busyShown_ = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    showStrip();
}

void BusyWaiter::showStrip()
{
    const QString text = describe();
    text_->setText(text);
    text_->setAccessibleName(text);
    stopButton_->setEnabled(!call_->stopRequested() || call_->phase() != ServerCall::Phase::Connecting);
    const QPoint at = under_->mapTo(window_, QPoint(0, under_->height() - kStripHeight));
    strip_->setGeometry(at.x(), at.y(), under_->width(), kStripHeight);
    strip_->raise();
    strip_->show();
}

QString BusyWaiter::describe() const
{
    const QString elapsed = elapsedText(ServerCall::Clock::now() - call_->started());
    if (call_->phase() == ServerCall::Phase::Connecting)
        return QStringLiteral("Connecting to %1 · %2 · Esc cancels").arg(call_->host(), elapsed);
    if (call_->stopRequested())
        return QStringLiteral("Stopping the statement · %1 · Esc again closes the connection").arg(elapsed);
    if (call_->phase() == ServerCall::Phase::Receiving) {
        QLocale locale;
        locale.setNumberOptions(QLocale::DefaultNumberOptions); // grouped digits, whatever the locale
        return QStringLiteral("Receiving rows: %1 · %2 · Esc stops the statement")
            .arg(locale.toString(call_->rows()), elapsed);
    }
    if (const int percent = call_->percent(); percent >= 0)
        return QStringLiteral("Running on the server: %1% · %2 · Esc stops the statement").arg(percent).arg(elapsed);
    return QStringLiteral("Running on the server · %1 · Esc stops the statement").arg(elapsed);
}

void BusyWaiter::stop()
{
    if (!call_)
        return;
    call_->stop();
    if (busyShown_)
        showStrip();
}

bool BusyWaiter::eventFilter(QObject* watched, QEvent* event)
{
    if (!call_)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held Esc repeats: only its first press counts.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
            stop();
        return true;
    }
    if (isHeldInput(type))
        return true;
    if (isMousePress(type))
        return watched->isWidgetType() && watched != stopButton_;
    if (type == QEvent::Close && watched == window_) {
        CloseAfterHandler(window_);
        stop();
        event->ignore();
        return true;
    }
    return false;
}
