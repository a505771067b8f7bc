// The Connect button: the server connection, the database list and the success line.
#include "error_box.h"
#include "window_driver.h"
#include "system_codes.h"

namespace {

// The editor's whole text after a successful connect: the host as typed, a fixed message, and a
// line break.
QString successLine(const QString& host) { return host + QStringLiteral("에 정상적으로 접속되었습니다.\n"); }

// The server's own answer to "show databases", taking the first field of each row in the server's
// order. The list must match it exactly.
QStringList serverDatabases()
{
    QStringList names;
    for (const QStringList& row : test_server::rows(QStringLiteral("show databases")))
        names << row.front();
    return names;
}

} // namespace

class ConnectTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test: adds a user without a password and drops connect_extra in case
    // an earlier run left it.
    void initTestCase()
    {
        test_server::exec(QStringLiteral(
            "drop user if exists 'nopass'@'%'; create user 'nopass'@'%';"
            "drop database if exists connect_extra"));
    }

    void connectListsTheDatabasesAndWritesOneLine()
    {
        Window w;
        // Two lines are set so the check below proves they are replaced, not appended to.
        w.form.Memo1->SetText(QStringLiteral("line one\nline two"));
        w.connect();
        QCOMPARE(w.boxes.take(), QStringList());
        QVERIFY(w.form.Connection.Connected());
        QCOMPARE(column1(w.form.db_list), serverDatabases());
        QCOMPARE(w.form.db_list->Row(), 1);
        QCOMPARE(w.form.Memo1->Text(), successLine(test_server::host()));
        // The first close of the list's result is what switches its header to the server's name.
        QCOMPARE(headers(w.form.db_list), QStringList{QStringLiteral("DB명")});
        // The server connect never opens the database connection; only a pick in the database list
        // does that.
        QVERIFY(!w.form.Connection2.Connected());

        // Connecting again reads the list afresh.
        test_server::exec(QStringLiteral("create database connect_extra"));
        w.connect();
        QCOMPARE(w.boxes.take(), QStringList());
        QVERIFY(column1(w.form.db_list).contains(QStringLiteral("connect_extra")));
        // This second connect closes the first result, so the header becomes the server's column
        // name.
        QCOMPARE(headers(w.form.db_list), QStringList{QStringLiteral("Database")});
        QCOMPARE(w.form.Memo1->Text(), successLine(test_server::host()));
        test_server::exec(QStringLiteral("drop database connect_extra"));
    }

    void fieldsArePassedAsTyped()
    {
        Window w;
        typeInto(w.form.username, QStringLiteral("nopass"));
        typeInto(w.form.password, QString());
        w.connect();
        QCOMPARE(w.boxes.take(), QStringList());
        QVERIFY(w.form.Connection.Connected());
        QCOMPARE(w.form.Connection.Username, QStringLiteral("nopass"));
        QCOMPARE(w.form.Connection.Password, QString());
        // The port field is never typed here, so 3306 is the port used when none is given.
        QCOMPARE(w.form.Connection.Port, 3306);
    }

    // A failed connect shows the error and leaves the list empty and the editor as it was.
    void failures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("message");
        // Every loopback client is seen by the server as 127.0.0.1.
        const QString h = test_server::host();
        QTest::newRow("wrong password")
            << h << "root" << "wrong"
            << QStringLiteral("\r\n#28000Access denied for user 'root'@'127.0.0.1' (using password: YES)");
        QTest::newRow("nothing listening")
            << "127.0.0.2" << "root" << "kelpdawn"
            << QStringLiteral("Can't connect to MySQL server on '127.0.0.2' (10061)\r\n"
                              "Socket error on connect. WSAGetLastError return ") + system_codes::kRefused;
        // This host name does not resolve, and the expected text has no socket-error line.
        QTest::newRow("unknown host name")
            << "no-such-host.invalid" << "root" << "kelpdawn"
            << QStringLiteral("Can't connect to MySQL server on 'no-such-host.invalid' (10061)");
    }
    void failures()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, message);
        Window w;
        // A first good connect, so the failure below has a filled list and an open connection to
        // undo.
        w.connect();
        QCOMPARE(w.boxes.take(), QStringList());
        w.form.Memo1->SetText(QStringLiteral("kept"));
        typeInto(w.form.hostname, host);
        typeInto(w.form.username, user);
        typeInto(w.form.password, pass);
        w.connect();
        QCOMPARE(w.boxes.take(), QStringList{message});
        // The box is titled with the name ApplicationTitle derives from the program path.
        QCOMPARE(w.boxes.titles.last(), ApplicationTitle(QCoreApplication::applicationFilePath()));
        QVERIFY(!w.form.Connection.Connected());
        // After the failure the list shows one blank cell, not the databases from the first
        // connect.
        QCOMPARE(column1(w.form.db_list), QStringList{QString()});
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("kept"));
        // The fields keep what was typed, and the window goes on working.
        QCOMPARE(w.form.hostname->text(), host);
        typeInto(w.form.hostname, test_server::host());
        typeInto(w.form.username, QStringLiteral("root"));
        typeInto(w.form.password, test_server::password());
        w.connect();
        QCOMPARE(w.boxes.take(), QStringList());
        QVERIFY(w.form.Connection.Connected());
    }

    void emptyHostMeansLocalhost()
    {
        // With a server listening locally, the empty host would connect instead of failing, so the
        // test cannot check the error.
        if (localhostAnswers())
            QSKIP("a server answers on 127.0.0.1:3306 here");
        Window w;
        typeInto(w.form.hostname, QString());
        w.connect();
        const QStringList shown = w.boxes.take();
        QCOMPARE(shown.size(), 1);
        // Only the start is compared, since the rest of the message may vary. On failure, QVERIFY2
        // prints the actual text.
        QVERIFY2(shown.front().startsWith(QStringLiteral("Can't connect to MySQL server on 'localhost' (10061)")),
                 qPrintable(shown.front()));
    }
};

QTEST_MAIN(ConnectTest)
#include "connect_test.moc"
