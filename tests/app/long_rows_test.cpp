// Long work on a table of a few million rows: a stop while rows arrive, and the server's own
// progress reports.
#include <QFile>
#include <QRegularExpression>

#include "window_driver.h"

namespace {

constexpr int kRows = 3000000;

// The memory the process holds, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return status.readAll().split(' ').value(1).toLongLong() * 4096;
}

// The rows the strip says have arrived.
qint64 rowsIn(const QString& text)
{
    return QString(text).remove(QRegularExpression(QStringLiteral("[^0-9·]"))).section(u'·', 0, 0).toLongLong();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryIsKept = true; // AddressSanitizer's quarantine holds on to it
#else
constexpr bool kFreedMemoryIsKept = false;
#endif

} // namespace

class LongRowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test_server::exec(QStringLiteral(
            "create database if not exists lwbig; create table if not exists lwbig.big (id int primary key, v varchar(30));"
            "insert ignore into lwbig.big select seq, concat('row number ', seq) from lwbig.seq_1_to_%1").arg(kRows));
    }

    // Esc while rows arrive: no half result stays (its memory goes back), and the session takes
    // the next statement.
    void stopWhileRowsArrive()
    {
        Window w;
        w.open(QStringLiteral("lwbig"));
        const qint64 before = residentBytes();
        qint64 atStop = 0;
        StripWatch watch(
            w.form, [](const QString& text) { return text.startsWith(QStringLiteral("Receiving rows: ")) && rowsIn(text) >= 500000; },
            [&] {
                atStop = residentBytes();
                QTest::keyClick(w.form.Memo1, Qt::Key_Escape);
            });
        w.pickTable(QStringLiteral("big"));
        QVERIFY(!watch.seen.isEmpty());
        if (!kFreedMemoryIsKept)
            QVERIFY2(residentBytes() - before < (atStop - before) / 2,
                     qPrintable(QStringLiteral("%1 MB before, %2 at the stop, %3 after")
                                    .arg(before >> 20).arg(atStop >> 20).arg(residentBytes() >> 20)));
        // Rows so far, in grouped digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^Receiving rows: \\d{1,3}(,\\d{3})* · 0:\\d\\d · ")).match(watch.seen).hasMatch(),
                 qPrintable(watch.seen));
        const QStringList boxes = w.boxes.take();
        QVERIFY2(boxes == QStringList{"\r\n#70100Query execution was interrupted."}
                     || boxes == QStringList{"The statement had already finished on the server; its result was dropped."},
                 qPrintable(boxes.join(u'|')));
        QVERIFY(!w.form.Query.Active());
        QCOMPARE(w.form.dbgrid->Cells(1, 1), QString());
        w.run(QStringLiteral("select count(*) from big"));
        QCOMPARE(w.form.dbgrid->Cells(1, 1), QString::number(kRows));
        QCOMPARE(w.boxes.take(), QStringList());
    }

    // Where the server reports how far it is, the strip shows the share done.
    void anAlterShowsItsProgress()
    {
        Window w;
        w.open(QStringLiteral("lwbig"));
        StripWatch watch(w.form, [](const QString& text) { return text.contains(u'%'); },
                         [&] { QTest::keyClick(w.form.Memo1, Qt::Key_Escape); });
        w.run(QStringLiteral("alter table big add column w int, algorithm = copy"));
        QVERIFY2(QRegularExpression(QStringLiteral("^Running on the server: \\d+% · ")).match(watch.seen).hasMatch(),
                 qPrintable(watch.seen));
        QCOMPARE(w.boxes.take(), QStringList{"\r\n#70100Query execution was interrupted."});
    }
};

QTEST_MAIN(LongRowsTest)
#include "long_rows_test.moc"
