// The clear, select, insert and delete buttons, and a delete skeleton run as it stands.
// Under a German system locale, whose decimal comma and short dates are not how the server reads
// values.
#include "window_driver.h"

class SkeletonTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        test_server::exec(QStringLiteral(
            "drop database if exists skel; create database skel;"
            "create table skel.t (id int, name varchar(10), age int);"
            "insert into skel.t values (3, 'c', 30), (7, 'g', 70);"
            "create table skel.k (name varchar(40) primary key);"
            "insert into skel.k values ('1\" or \"1\"=\"1'), ('a\\\\b'), ('plain')"));
    }

    void buttonsWriteTheSkeletons()
    {
        Window w;
        w.open(QStringLiteral("skel"));
        w.pickTable(QStringLiteral("t"));
        clickCell(w.form.dbgrid, 2, 2);

        press(w.form.Button4);
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("select * from t\n"));
        press(w.form.Button5);
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("insert into t\n(id,name,age) values \n(\"\",\"\",\"\")\n"));
        press(w.form.Button6);
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("delete from t where id = \"7\"\n"));
        QCOMPARE(w.boxes.take(), QStringList());
        QVERIFY(QApplication::focusWidget() != w.form.Memo1);

        press(w.form.Button3);
        QCOMPARE(w.form.Memo1->Text(), QString());
        QCOMPARE(QApplication::focusWidget(), w.form.Memo1);
    }

    // While the result grid holds no open result its one header is empty.
    void withoutAnOpenResult()
    {
        Window w;
        w.open(QStringLiteral("skel"));
        press(w.form.Button5);
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("insert into k\n() values \n(\"\")\n"));
        press(w.form.Button6);
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("delete from k where  = \"\"\n"));
    }

    // A delete skeleton run with F5 deletes exactly the row it names, whatever its key holds.
    void deleteSkeletonDeletesItsRow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "plain";
        QTest::newRow("double quotes") << "1\" or \"1\"=\"1";
        QTest::newRow("backslash") << "a\\b";
    }
    void deleteSkeletonDeletesItsRow()
    {
        QFETCH(QString, key);
        Window w;
        w.open(QStringLiteral("skel"));
        w.pickTable(QStringLiteral("k"));
        const int row = rowOf(w.form.dbgrid, key);
        QVERIFY(row > 0);
        clickCell(w.form.dbgrid, 1, row);
        press(w.form.Button6);
        w.form.Memo1->setFocus();
        QTest::keyClick(w.form.Memo1, Qt::Key_F5);
        QCOMPARE(w.boxes.take(), QStringList());
        QStringList left = {"1\" or \"1\"=\"1", "a\\b", "plain"};
        left.removeOne(key);
        QCOMPARE(column1(w.form.dbgrid), left);
    }

    // A key whose shown text is not its value is written as its value: run as it comes, the
    // skeleton deletes the row it was built on (row n = 1) and no other.
    void keyValueIsWrittenAsItsKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("values"); // the keys of rows n = 1, 2, 3
        QTest::addColumn<QString>("where");
        QTest::newRow("binary uuid") << "binary(16)"
            << QStringList{"unhex('0123456789ABCDEF0123456789ABCDEF')", "unhex('FF23456789ABCDEF0123456789ABCDEF')", "null"}
            << "id = 0x0123456789ABCDEF0123456789ABCDEF";
        QTest::newRow("padded binary") << "binary(4)" << QStringList{"'ab'", "'abc'", "'ab '"} << "id = 0x61620000";
        QTest::newRow("truth value") << "tinyint(1)" << QStringList{"1", "0", "2"} << "id = 1";
        QTest::newRow("datetime") << "datetime"
            << QStringList{"'2005-05-24 22:53:30'", "'2005-05-24 00:00:00'", "'2005-05-25 22:53:30'"}
            << "id = \"2005-05-24 22:53:30\"";
        QTest::newRow("date") << "date" << QStringList{"'2024-03-05'", "'2024-05-03'", "'2025-03-05'"} << "id = \"2024-03-05\"";
        QTest::newRow("time") << "time(3)" << QStringList{"'-01:00:00.5'", "'01:00:00.5'", "'-01:00:00'"} << "id = \"-01:00:00.500\"";
        QTest::newRow("decimal") << "decimal(10,2)" << QStringList{"12.50", "1250", "-12.5"} << "id = 12.50";
        QTest::newRow("double") << "double" << QStringList{"0.1e0 + 0.2e0", "0.3", "3"} << "id = 0.30000000000000004";
        QTest::newRow("float") << "float" << QStringList{"1.1", "1.2", "11"} << "id = 1.100000023841858";
        QTest::newRow("geometry") << "geometry"
            << QStringList{"st_geomfromtext('POINT(1 2)', 4326)", "st_geomfromtext('POINT(1 2)')",
                           "st_geomfromtext('POINT(2 1)', 4326)"}
            << "id = ST_GeomFromText(\"POINT(1 2)\", 4326)";
        // Keys shown as their value are written as before, between double quotes.
        QTest::newRow("hex-like text") << "varchar(10)" << QStringList{"'0x41'", "'A'", "'65'"} << "id = \"0x41\"";
        QTest::newRow("text in bytes") << "varbinary(10)" << QStringList{"'abc'", "'ABC'", "'abc '"} << "id = \"abc\"";
        QTest::newRow("integer") << "int" << QStringList{"7", "70", "8"} << "id = \"7\"";
    }
    void keyValueIsWrittenAsItsKind()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, values);
        QFETCH(QString, where);
        QStringList rows;
        int n = 0;
        for (const QString& value : values)
            rows << QStringLiteral("(%1, %2)").arg(value).arg(++n);
        test_server::exec(QStringLiteral("create table skel.v (id %1, n int); insert into skel.v values %2")
                              .arg(type, rows.join(u',')));
        Window w;
        w.open(QStringLiteral("skel"));
        w.pickTable(QStringLiteral("v"));
        clickCell(w.form.dbgrid, 1, 1);
        press(w.form.Button6);
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("delete from v where %1\n").arg(where));
        test_server::exec(QStringLiteral("set global log_output = 'TABLE'; truncate mysql.general_log;"
                                         "set global general_log = 1"));
        w.form.Memo1->setFocus();
        QTest::keyClick(w.form.Memo1, Qt::Key_F5);
        test_server::exec(QStringLiteral("set global general_log = 0"));
        QCOMPARE(w.boxes.take(), QStringList());
        // The server ran the skeleton as written, once, and it took the one row.
        QCOMPARE(test_server::rows(QStringLiteral("select trim(trailing '\\n' from argument) from mysql.general_log"
                                                  " where argument like 'delete from v %'")),
                 (std::vector<QStringList>{{QStringLiteral("delete from v where %1").arg(where)}}));
        QCOMPARE(test_server::rows(QStringLiteral("select n from skel.v order by n")),
                 (std::vector<QStringList>{{QStringLiteral("2")}, {QStringLiteral("3")}}));
    }
};

int main(int argc, char** argv)
{
    // Qt reads the system locale from the environment once, at first use.
    qputenv("LC_ALL", "de_DE");
    QApplication app(argc, argv);
    SkeletonTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "skeleton_test.moc"
