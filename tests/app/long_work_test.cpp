// Long work: the window paints and tells what runs, takes no input meanwhile, and Esc, the Stop
// button or the close button end the statement on the server.
#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include "fake_peer.h"
#include "relay.h"
#include "window_driver.h"

namespace {

QLabel* stripText(TForm1& form) { return form.findChild<QLabel*>(QStringLiteral("progressText")); }
QWidget* strip(TForm1& form) { return form.findChild<QWidget*>(QStringLiteral("progressStrip")); }

// The window's statements still running on the server.
QStringList sleepers()
{
    QStringList running;
    for (const QStringList& row : test_server::rows(QStringLiteral(
             "select info from information_schema.processlist where info like 'select sleep(%' or info like 'update %'")))
        running << row.front();
    return running;
}

void pressEsc(QWidget* at) { QTest::keyClick(at, Qt::Key_Escape); }

// Whether a widget of the window's accessible tree carries this text as its name.
bool accessibleNamed(QAccessibleInterface* node, const QString& text)
{
    if (!node)
        return false;
    if (node->text(QAccessible::Name) == text)
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (accessibleNamed(node->child(i), text))
            return true;
    return false;
}

const QString kInterrupted = QStringLiteral("\r\n#70100Query execution was interrupted.");
const QString kTransactionOpen = QStringLiteral(
    "\r\nA transaction is still open on this connection; its locks are held until it is committed or rolled back.");

// The test server behind a network stand-in on a loopback address of its own, which relays every
// session made to it, the stop's too.
class SlowLink {
public:
    explicit SlowLink(RelayLink link)
        : thread_([this, link] {
              Relay relay(address_.fd(), test_server::host().toStdString(), link, counters_);
              relay.run(stop_);
          })
    {
    }
    ~SlowLink()
    {
        stop_ = true;
        thread_.join();
    }
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;

    QString host() const { return address_.host(); }

private:
    PeerAddress address_{64};
    RelayCounters counters_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A window on database lw1, its table a selected; connected to `host` when one is given.
struct LongWindow : Window {
    explicit LongWindow(const QString& host = {})
    {
        if (!host.isEmpty())
            typeInto(form.hostname, host);
        open(QStringLiteral("lw1"));
        pickTable(QStringLiteral("a"));
    }
    // The id of the session the window runs statements on.
    QString session()
    {
        run(QStringLiteral("select connection_id()"));
        return form.dbgrid->Cells(1, 1);
    }
};

} // namespace

class LongWorkTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        test_server::exec(QStringLiteral(
            "drop database if exists lw1; create database lw1; create table lw1.a (n int); insert into lw1.a values (1), (2);"
            "set global log_output = 'TABLE'; set global general_log = 0; truncate mysql.general_log;"
            "set global general_log = 1"));
    }
    void cleanup() { test_server::exec(QStringLiteral("set global general_log = 0")); }

    // Esc or Stop ends the statement with the server's own error, and the session goes on; the
    // same over a link with a delay, which the stop's own session crosses too.
    void stopEndsTheStatement_data()
    {
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("Esc") << false << 0;
        QTest::newRow("Stop button") << true << 0;
        QTest::newRow("Esc, 50 ms each way") << false << 50;
    }
    void stopEndsTheStatement()
    {
        QFETCH(bool, button);
        QFETCH(int, delayMs);
        const auto link = delayMs ? std::make_unique<SlowLink>(RelayLink{delayMs / 1e3, 0}) : nullptr;
        LongWindow w(link ? link->host() : QString());
        const QString session = w.session();
        QTimer::singleShot(1000, [&] {
            if (button)
                QTest::mouseClick(w.form.findChild<QPushButton*>(QStringLiteral("progressStop")), Qt::LeftButton);
            else
                pressEsc(w.form.Memo1);
        });
        QElapsedTimer took;
        took.start();
        w.run(kStoppableSleep);
        QVERIFY2(took.elapsed() < 10000, "the statement was waited out");
        QCOMPARE(w.boxes.take(), QStringList{kInterrupted});
        QCOMPARE(sleepers(), QStringList());
        QCOMPARE(w.session(), session);
        QCOMPARE(w.boxes.take(), QStringList());
    }

    // A stop that comes once the server has sent the whole result, its rows still on their way:
    // no interruption comes, the rest is read and dropped, and the session goes on.
    void aStopAfterTheServerFinishedDropsTheRest_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("box");
        const QString finished = QStringLiteral("The statement had already finished on the server; its result was dropped.");
        QTest::newRow("plain") << QStringLiteral("select * from b") << finished;
        QTest::newRow("in a transaction") << QStringLiteral("start transaction; select * from b") << finished + kTransactionOpen;
    }
    void aStopAfterTheServerFinishedDropsTheRest()
    {
        QFETCH(QString, statement);
        QFETCH(QString, box);
        // 2 MB of rows over 8 Mbit/s: two seconds on the way, where the server is done at once.
        test_server::exec(QStringLiteral("create table lw1.b select repeat('x', 1000) s from lw1.seq_1_to_2000"));
        const SlowLink link(RelayLink{0, 8e6 / 8});
        LongWindow w(link.host());
        const QString session = w.session();
        StripWatch watch(
            w.form,
            [&](const QString& text) {
                return text.startsWith(QStringLiteral("Receiving rows: "))
                    && test_server::value(QStringLiteral("select command from information_schema.processlist where id = ")
                                          + session)
                    == QStringLiteral("Sleep");
            },
            [&] { pressEsc(w.form.Memo1); });
        w.run(statement);
        QVERIFY(!watch.seen.isEmpty());
        QCOMPARE(w.boxes.take(), QStringList{box});
        QVERIFY(!w.form.Query.Active());
        QCOMPARE(w.form.dbgrid->Cells(1, 1), QString());
        QCOMPARE(w.session(), session);
        QCOMPARE(w.boxes.take(), QStringList());
    }

    // A second press does not wait for the server: the session is given up and killed, and the
    // next statement logs in afresh.
    void aSecondStopClosesTheConnection()
    {
        LongWindow w;
        const QString session = w.session();
        QTimer::singleShot(1000, [&] {
            pressEsc(w.form.Memo1);
            pressEsc(w.form.Memo1);
        });
        w.run(QStringLiteral("select sleep(30)"));
        QCOMPARE(w.boxes.take(),
                 QStringList{"The statement was stopped and the connection to the server was closed."});
        QVERIFY(!w.form.Connection2.Connected());
        QTRY_COMPARE(sleepers(), QStringList());
        QVERIFY(w.session() != session);
        QCOMPARE(w.boxes.take(), QStringList());
    }

    // Held Esc: its repeats are not second presses.
    void aHeldEscIsOnePress()
    {
        LongWindow w;
        QTimer::singleShot(1000, [&] {
            pressEsc(w.form.Memo1);
            for (int i = 0; i < 5; ++i) {
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(w.form.Memo1, &repeat);
            }
        });
        w.run(kStoppableSleep);
        QCOMPARE(w.boxes.take(), QStringList{kInterrupted});
        QVERIFY(w.form.Connection2.Connected());
    }

    void aStoppedStatementInATransactionSaysSo()
    {
        LongWindow w;
        QTimer::singleShot(1000, [&] { QTest::keyClick(w.form.Memo1, Qt::Key_Escape, Qt::ShiftModifier); });
        w.run(QStringLiteral("start transaction; update a set n = n + sleep(30)"));
        QCOMPARE(w.boxes.take(), QStringList{"\r\n#70100Query execution was interrupted" + kTransactionOpen});
        QCOMPARE(sleepers(), QStringList());
    }

    // While a statement runs the strip says so, readable by screen readers; quick work shows
    // nothing, and neither leaves anything behind.
    void theStripTellsWhatRuns()
    {
        LongWindow w;
        QString seen;
        bool busyCursor = false;
        bool readable = false;
        QTimer::singleShot(1500, [&] {
            seen = stripText(w.form)->text();
            busyCursor = QApplication::overrideCursor() != nullptr;
            readable = accessibleNamed(QAccessible::queryAccessibleInterface(&w.form), seen);
        });
        w.run(QStringLiteral("select sleep(2.5)"));
        QVERIFY2(seen.startsWith(QStringLiteral("Running on the server · 0:01")), qPrintable(seen));
        QVERIFY2(seen.contains(QStringLiteral("Esc stops the statement")), qPrintable(seen));
        QVERIFY(busyCursor);
        QVERIFY(readable);
        QVERIFY(!strip(w.form)->isVisible());
        QVERIFY(!QApplication::overrideCursor());

        bool shown = false;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { shown = shown || strip(w.form)->isVisible() || QApplication::overrideCursor(); });
        sampler.start(5);
        w.run(QStringLiteral("select sleep(0.1)"));
        QVERIFY(!shown);
        QCOMPARE(w.boxes.take(), QStringList());
    }

    // Clicks and keys that arrive while a statement runs are dropped, not replayed afterwards.
    void inputDuringAStatementChangesNothing()
    {
        LongWindow w;
        QTimer::singleShot(700, [&] {
            clickCell(w.form.table_list, 1, rowOf(w.form.table_list, QStringLiteral("a")));
            QTest::keyClicks(w.form.Memo1, QStringLiteral("xyz"));
            press(w.form.Button4);
            QTest::keyClick(w.form.Memo1, Qt::Key_F5);
            w.form.Button3->click(); // as an accessibility action presses it: no event at all
            // Screen readers and other assistive tools write text without any event too.
            for (QWidget* edit : std::initializer_list<QWidget*>{w.form.hostname, w.form.Memo1})
                QAccessible::queryAccessibleInterface(edit)->editableTextInterface()->insertText(0, QStringLiteral("at"));
        });
        const QString host = w.form.hostname->text();
        w.run(QStringLiteral("select sleep(1.5)"));
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("select sleep(1.5)"));
        QCOMPARE(w.form.hostname->text(), host);
        const QString ran = QStringLiteral(
            "select count(*) from mysql.general_log where command_type in ('Query', 'Execute') and argument in "
            "('select sleep(1.5)', 'select * from a', 'select * from `a`')");
        QCOMPARE(test_server::value(ran), QStringLiteral("2")); // the browse before, the sleep
        // Once it has ended, F5 runs as before.
        QTest::keyClick(w.form.Memo1, Qt::Key_F5);
        QCOMPARE(test_server::value(ran), QStringLiteral("3"));
        QCOMPARE(w.boxes.take(), QStringList());
    }

    // A login to a peer that says nothing is given up at once.
    void escGivesUpALogin()
    {
        FakePeer silent([](PeerSocket&) { QThread::sleep(3); });
        Window w;
        typeInto(w.form.hostname, silent.host());
        QTimer::singleShot(500, [&] { pressEsc(w.form.hostname); });
        QElapsedTimer took;
        took.start();
        w.connect();
        QVERIFY2(took.elapsed() < 3000, "the login was waited out");
        QCOMPARE(w.boxes.take(), QStringList{"Connecting to the server was cancelled."});
        QVERIFY(!w.form.Connection.Connected());
        QVERIFY(!w.form.Query3.Active());
    }

    // A server that takes the statement and then says nothing, not even to the stop session:
    // after the grace time the session is given up.
    void aSilentServerIsLeftAfterTheGraceTime()
    {
        FakePeer silent([](PeerSocket& s) {
            s.sendPacket(0, wire::Greeting());
            s.readPacket();
            s.sendPacket(2, wire::Ok());
            s.holdUntilClosed();
        });
        Window w;
        typeInto(w.form.hostname, silent.host());
        QTimer::singleShot(1000, [&] { pressEsc(w.form.hostname); });
        QElapsedTimer took;
        took.start();
        w.connect();
        QVERIFY2(took.elapsed() < 10000, "the silence was waited out");
        QCOMPARE(w.boxes.take(),
                 QStringList{"The statement was stopped and the connection to the server was closed."});
        QVERIFY(!w.form.Connection.Connected());
    }

    // Closing the window stops the statement first; no box holds it open.
    void closingStopsTheStatement()
    {
        qApp->setQuitOnLastWindowClosed(false);
        LongWindow w;
        QTimer::singleShot(1000, [&] { w.form.close(); });
        w.run(QStringLiteral("select sleep(30)"));
        QVERIFY(!w.form.isVisible());
        QCOMPARE(w.boxes.take(), QStringList());
        QCOMPARE(sleepers(), QStringList());
        qApp->setQuitOnLastWindowClosed(true);
    }
};

QTEST_MAIN(LongWorkTest)
#include "long_work_test.moc"
