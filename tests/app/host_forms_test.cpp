// The host field's forms against real servers: a port typed after the address, and a server
// that listens on the IPv6 loopback only.
#include <QProcess>
#include <QTcpServer>

#include "window_driver.h"

namespace {

QString successLine(const QString& host) { return host + QStringLiteral("에 정상적으로 접속되었습니다.\n"); }

// Connects the window to the host text as typed, as root.
void connectTo(Window& w, const QString& host)
{
    typeInto(w.form.hostname, host);
    typeInto(w.form.username, QStringLiteral("root"));
    typeInto(w.form.password, test_server::password());
    w.connect();
}

// Runs statements on the server of the other port through the command-line client; gives what
// it printed, without column names.
QString onOtherPort(const QString& sql)
{
    QProcess client;
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("-h") + test_server::host(),
                  QStringLiteral("-P%1").arg(SQL_TEST_OTHER_PORT), QStringLiteral("-uroot"),
                  QStringLiteral("-p") + test_server::password(), QStringLiteral("-N"), QStringLiteral("-e"), sql});
    if (!client.waitForFinished() || client.exitCode() != 0)
        qFatal("the client failed on: %s", qPrintable(sql));
    return QString::fromUtf8(client.readAllStandardOutput());
}

// A throwaway server on [::1] alone, port 3306 (and 3307 besides), for as long as it lives.
class Ipv6Server {
public:
    Ipv6Server()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(QStringLiteral("::1")), 3306)) {
            why_ = QStringLiteral("no IPv6 loopback here, or [::1]:3306 is taken: ") + probe.errorString();
            return;
        }
        probe.close();
        up_ = QProcess::execute(test_server::throwawayScript(),
                                {QStringLiteral("start"), dir_, QStringLiteral("::1"), QStringLiteral("--fresh"),
                                 QStringLiteral("--"), QStringLiteral("--extra-port=3307")})
            == 0;
        if (!up_)
            why_ = QStringLiteral("the server on [::1] did not start");
    }
    ~Ipv6Server() { QProcess::execute(test_server::throwawayScript(), {QStringLiteral("stop"), dir_}); }
    bool up() const { return up_; }
    QString why() const { return why_; }

private:
    const QString dir_ = test_server::dataDir() + QStringLiteral("-ipv6");
    bool up_ = false;
    QString why_;
};

} // namespace

class HostFormsTest : public QObject {
    Q_OBJECT
private slots:
    // Both connections take the port; a table is browsed through it. The server counts no aborted
    // connection: each address is connected to once, never probed first.
    void aPortTypedAfterTheAddressIsUsed()
    {
        const QString host = test_server::host() + QStringLiteral(":%1").arg(SQL_TEST_OTHER_PORT);
        Window w;
        connectTo(w, host);
        QCOMPARE(w.boxes.take(), QStringList());
        QCOMPARE(w.form.Memo1->Text(), successLine(host));
        QVERIFY(column1(w.form.db_list).contains(QStringLiteral("mysql")));
        const QString aborted = onOtherPort(QStringLiteral("show global status like 'Aborted_connects'"));
        onOtherPort(QStringLiteral("create database other_port; create table other_port.t (k int primary key, v text);"
                                   "insert into other_port.t values (1, 'through 3307'), (2, NULL)"));
        w.connect();
        w.pickDatabase(QStringLiteral("other_port"));
        w.pickTable(QStringLiteral("t"));
        QCOMPARE(w.boxes.take(), QStringList());
        QCOMPARE(cellsOfRow(w.form.dbgrid, 1), (QStringList{QStringLiteral("1"), QStringLiteral("through 3307")}));
        QCOMPARE(w.form.dbgrid->RowCount(), 3);
        QCOMPARE(onOtherPort(QStringLiteral("show global status like 'Aborted_connects'")), aborted);
        onOtherPort(QStringLiteral("drop database other_port"));
    }

    void aServerOnTheIPv6LoopbackIsReached()
    {
        const Ipv6Server server;
        if (!server.up())
            QSKIP(qPrintable(server.why()));
        for (const QString& host : {QStringLiteral("::1"), QStringLiteral("[::1]"), QStringLiteral("[::1]:3307")}) {
            Window w;
            connectTo(w, host);
            QCOMPARE(w.boxes.take(), QStringList());
            QCOMPARE(w.form.Memo1->Text(), successLine(host));
            w.pickDatabase(QStringLiteral("mysql"));
            QCOMPARE(w.boxes.take(), QStringList());
            QVERIFY(column1(w.form.table_list).contains(QStringLiteral("user")));
        }
        // A stop reaches the session's server at the IPv6 address it is connected to.
        Window w;
        connectTo(w, QStringLiteral("::1"));
        w.pickDatabase(QStringLiteral("mysql"));
        QTimer::singleShot(1000, [&] { QTest::keyClick(w.form.Memo1, Qt::Key_Escape); });
        w.run(kStoppableSleep);
        QCOMPARE(w.boxes.take(), QStringList{QStringLiteral("\r\n#70100Query execution was interrupted.")});
    }
};

QTEST_MAIN(HostFormsTest)
#include "host_forms_test.moc"
