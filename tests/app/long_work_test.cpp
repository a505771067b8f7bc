// Long work: the window paints and tells what runs, takes no input meanwhile, and Esc, the Stop
// button or the close button end the statement on the server.
#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

#include "fake_peer.h"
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

// A window on database lw1, its table a selected.
struct LongWindow : Window {
    LongWindow()
    {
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

    // Esc or Stop ends the statement with the server's own error, and the session goes on.
    void stopEndsTheStatement_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("Esc") << false;
        QTest::newRow("Stop button") << true;
    }
    void stopEndsTheStatement()
    {
        QFETCH(bool, button);
        LongWindow w;
        const QString session = w.session();
        QTimer::singleShot(1000, [&] {
            if (button)
                QTest::mouseClick(w.form.findChild<QPushButton*>(QStringLiteral("progressStop")), Qt::LeftButton);
            else
                pressEsc(w.form.Memo1);
        });
        QElapsedTimer took;
        took.start();
        w.run(QStringLiteral("select sleep(30)"));
        QVERIFY2(took.elapsed() < 10000, "the statement was waited out");
        QCOMPARE(w.boxes.take(), QStringList{kInterrupted});
        QCOMPARE(sleepers(), QStringList());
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
        w.run(QStringLiteral("select sleep(30)"));
        QCOMPARE(w.boxes.take(), QStringList{kInterrupted});
        QVERIFY(w.form.Connection2.Connected());
    }

    void aStoppedStatementInATransactionSaysSo()
    {
        LongWindow w;
        QTimer::singleShot(1000, [&] { QTest::keyClick(w.form.Memo1, Qt::Key_Escape, Qt::ShiftModifier); });
        w.run(QStringLiteral("start transaction; update a set n = n + sleep(30)"));
        QCOMPARE(w.boxes.take(), QStringList{"\r\n#70100Query execution was interrupted\r\nA transaction is still open "
                                             "on this connection; its locks are held until it is committed or rolled back."});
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
        });
        w.run(QStringLiteral("select sleep(1.5)"));
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("select sleep(1.5)"));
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
