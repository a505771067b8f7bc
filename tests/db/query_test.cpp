// Running statements through TMyQuery on the test server.
#include <gtest/gtest.h>

#include <mysql.h>

#include <QLocale>
#include <QSet>

#include "display_text.h"
#include "my_connection.h"
#include "my_data_source.h"
#include "my_query.h"
#include "raises.h"
#include "test_server.h"

namespace {

// The activeChanged signals an object emits.
template <typename Emitter>
struct Signals {
    // Appends each activeChanged value in the order emitted, so a test can compare the whole
    // sequence: {true} for one open, {true, false} for open then close, and an empty vector when
    // nothing was emitted.
    explicit Signals(Emitter& emitter)
    {
        QObject::connect(&emitter, &Emitter::activeChanged, [this](bool active) { seen.push_back(active); });
    }
    std::vector<bool> seen;
};

class Query : public ::testing::Test {
protected:
    // Runs once for the suite. It gives t three known rows, leaves t2 empty and makes enc utf8mb4
    // so four-byte characters can be stored. Tests that count rows in t2 delete from it first,
    // because its rows carry over between tests.
    static void SetUpTestSuite()
    {
        test_server::exec("create database if not exists qtest; use qtest;"
                          "create or replace table t (id int primary key, name varchar(20));"
                          "insert into t values (1, 'one'), (2, 'two'), (3, 'three');"
                          "create or replace table t2 (id int);"
                          "create or replace table enc (v varchar(50)) character set utf8mb4");
    }

    // Only fills in settings and does not connect. The first Open or Execute connects the
    // connection, which is what AQueryConnectsItsConnectionWithTheSettingsItHoldsThen relies on.
    void SetUp() override
    {
        connection.Server = test_server::host();
        connection.Username = QStringLiteral("root");
        connection.Password = test_server::password();
        connection.Database = QStringLiteral("qtest");
    }

    // The SQL list is cleared before the new text goes in; otherwise the old lines would stay and
    // be joined to the new one. Close drops any earlier result first. With open set, Open runs the
    // text as a prepared statement, which openOverBothProtocols checks; Execute runs it as typed
    // text.
    static void run(TMyQuery& query, const QString& sql, bool open = true)
    {
        query.Close();
        query.SQL.clear();
        query.SQL << sql;
        if (open)
            query.Open();
        else
            query.Execute();
    }

    // Every value of the held result as text ("NULL" for NULL); no floats or dates are wanted here.
    static std::vector<QStringList> texts(const TMyQuery& query)
    {
        // Yields no rows when the query holds no result. Kinds other than Signed and Unsigned are
        // read as bytes and decoded as UTF-8.
        std::vector<QStringList> rows;
        const auto result = query.Result();
        for (qsizetype r = 0; result && r < result->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < result->columnCount(); ++c) {
                if (result->isNull(r, c))
                    row << "NULL";
                else if (result->kind(c) == ValueKind::Signed)
                    row << QString::number(result->signedValue(r, c));
                else if (result->kind(c) == ValueKind::Unsigned)
                    row << QString::number(result->unsignedValue(r, c));
                else
                    row << QString::fromUtf8(result->bytesValue(r, c).toByteArray());
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Opens `select` as the program's own statement (binary protocol) and as a typed one (text
    // protocol), and checks that every cell shows the same in both.
    void openOverBothProtocols(TMyQuery& binary, TMyQuery& text, const QString& select)
    {
        // A second query on the same session reads the session's own counter of executed prepared
        // statements.
        TMyQuery status(connection);
        // The counter query goes through Execute so that it does not raise the counter itself.
        // Cell (0, 1) is the Value column of the single status row.
        const auto executed = [&] {
            run(status, "show session status like 'Com_stmt_execute'", false);
            return texts(status).at(0).at(1);
        };
        const QString before = executed();
        run(binary, select);
        // The counter moves only if Open executed a prepared statement.
        EXPECT_NE(executed(), before) << "Open did not run a prepared statement";
        run(text, select, false);
        const auto b = binary.Result();
        const auto t = text.Result();
        ASSERT_TRUE(b && t);
        ASSERT_EQ(b->rowCount(), t->rowCount());
        ASSERT_EQ(b->columnCount(), t->columnCount());
        // Kinds and displayed text must match cell by cell. The field name and row number in the
        // failure message locate a mismatch.
        for (int c = 0; c < b->columnCount(); ++c) {
            EXPECT_EQ(b->kind(c), t->kind(c)) << b->field(c).name.toStdString();
            for (qsizetype r = 0; r < b->rowCount(); ++r)
                EXPECT_EQ(DisplayText(*b, r, c, MemoText::Whole), DisplayText(*t, r, c, MemoText::Whole))
                    << b->field(c).name.toStdString() << " row " << r;
        }
    }

    // Yields an empty list when there is no result, as for statements that return no result set.
    static QStringList names(const TMyQuery& query)
    {
        QStringList list;
        for (int c = 0; query.Result() && c < query.Result()->columnCount(); ++c)
            list << query.Result()->field(c).name;
        return list;
    }

    // Each test gets a fresh fixture, so this connection starts unconnected in every test.
    TMyConnection connection;
};

TEST_F(Query, AReplyWithAResultSetLeavesTheQueryOpenEvenWithoutRows)
{
    struct Case {
        QString sql;
        bool active;
        QStringList names;
        std::vector<QStringList> rows;
    };
    // The third case shows how column names are made unique and non-empty. "ID" clashes with "id"
    // regardless of case and becomes "ID_1", the bare null is named "NULL", and the empty alias
    // becomes "_0". An empty result set still leaves the query active with its column names.
    const Case cases[] = {
        {"select id, name from t order by id", true, {"id", "name"}, {{"1", "one"}, {"2", "two"}, {"3", "three"}}},
        {"select * from t where id < 0", true, {"id", "name"}, {}},
        {"select id, name as ID, null, 'x' as `` from t where id = 2", true, {"id", "ID_1", "NULL", "_0"},
         {{"2", "two", "NULL", "x"}}},
        {"show tables like 't2'", true, {"Tables_in_qtest (t2)"}, {{"t2"}}},
        {"insert into t2 values (7)", false, {}, {}},
        {"set @a = 1", false, {}, {}},
    };
    // Both paths must agree. An insert or a set returns no result set, so the query stays inactive
    // and emits no signal at all.
    for (const bool open : {true, false}) {
        for (const Case& c : cases) {
            TMyQuery query(connection);
            Signals changes(query);
            run(query, c.sql, open);
            EXPECT_EQ(query.Active(), c.active) << c.sql.toStdString();
            EXPECT_EQ(changes.seen, c.active ? std::vector<bool>{true} : std::vector<bool>{});
            EXPECT_EQ(names(query), c.names);
            EXPECT_EQ(texts(query), c.rows) << c.sql.toStdString();
        }
    }
}

TEST_F(Query, TheTextIsTheLinesJoinedByCrLfWithTrailingBlanksRemoved)
{
    TMyQuery query(connection);
    // The second line ends in a space and a tab, the third is empty, and the fourth holds only
    // blanks and a control byte. The processlist row shows this session's statement as the server
    // received it. The expected text shows that everything after "connection_id()" is dropped from
    // the end, and that the two lines that remain are joined by CR LF.
    query.SQL << "select info from information_schema.processlist" << "where id = connection_id() \t"
              << "" << " \r\n\x01";
    query.Open();
    EXPECT_EQ(texts(query), (std::vector<QStringList>{
                                {"select info from information_schema.processlist\r\nwhere id = connection_id()"}}));
}

TEST_F(Query, AFailingStatementRaisesAndLeavesTheQueryClosed)
{
    TMyQuery query(connection);
    Signals changes(query);
    // The query is made active first, so the failure must close it and emit false after the
    // earlier true.
    run(query, "select 1");
    query.SQL.clear();
    query.SQL << "select * from missing";
    // Server errors are raised as CR LF, then "#" and the SQLSTATE, then the server's message. An
    // SQL error leaves the connection connected.
    EXPECT_EQ(raised([&] { query.Execute(); }), "\r\n#42S02Table 'qtest.missing' doesn't exist");
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(changes.seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(connection.Connected());
}

// The first result of a text of several statements is the query's; the others are read and
// dropped, so that the next statement finds the session in step.
TEST_F(Query, SeveralStatementsInOneText)
{
    struct Case {
        QString sql;
        QString error;
        std::vector<QStringList> rows;
        QString t2;
    };
    // The query's result is the first result set, wherever it falls. In case four, ids 1 and 2 are
    // kept, the later selects are dropped, and both inserts still run, giving "5,6". In case five
    // an error after a result set raises and leaves nothing active; 8 was inserted but 9 never
    // runs. An empty t2 gives "" from group_concat.
    const Case cases[] = {
        {"delete from t2; insert into t2 values (1), (2); delete from t2 where id = 1; select count(*) from t2", "",
         {{"1"}}, "2"},
        {"delete from t2; select count(*) from t2", "", {{"0"}}, ""},
        {"select 1; select * from missing", "\r\n#42S02Table 'qtest.missing' doesn't exist", {}, ""},
        {"insert into t2 values (5); select id from t where id < 3 order by id; select 'dropped'; "
         "insert into t2 values (6); select name from t",
         "", {{"1"}, {"2"}}, "5,6"},
        {"delete from t2; insert into t2 values (8); select * from t; insert into missing values (1); "
         "insert into t2 values (9)",
         "\r\n#42S02Table 'qtest.missing' doesn't exist", {}, "8"},
    };
    TMyQuery query(connection);
    for (const Case& c : cases) {
        // raised yields "(nothing raised)" when the call does not throw.
        EXPECT_EQ(raised([&] { run(query, c.sql, false); }), c.error.isEmpty() ? "(nothing raised)" : c.error);
        EXPECT_EQ(query.Active(), c.error.isEmpty());
        EXPECT_EQ(texts(query), c.rows) << c.sql.toStdString();
        EXPECT_EQ(test_server::value("select group_concat(id order by id) from qtest.t2"), c.t2);
        // If unread results from the text above were left on the session, this next statement
        // would fail or get the wrong result.
        run(query, "select 'in step'");
        EXPECT_EQ(texts(query), (std::vector<QStringList>{{"in step"}}));
    }
}

// A mend of this system: statements go out as UTF-8, and results and errors are read as UTF-8.
TEST_F(Query, TextTravelsAsUtf8BothWays)
{
    // Both strings mix Korean with an emoji, which needs four bytes in UTF-8 and so utf8mb4.
    const QString ours = QStringLiteral("한국어 텍스트 😀"), theirs = QStringLiteral("다른 클라이언트 🎉");
    test_server::exec("delete from qtest.enc");
    TMyQuery query(connection);
    run(query, "insert into enc values ('" + ours + "')", false);
    // The stored bytes, read as hex by another client, must equal the UTF-8 bytes of the string.
    // That shows the statement went out as UTF-8.
    EXPECT_EQ(test_server::value("select hex(v) from qtest.enc"), QString::fromLatin1(ours.toUtf8().toHex().toUpper()));

    // The value is written by another client, so the read below tests only this program's
    // decoding.
    test_server::exec("delete from qtest.enc; insert into qtest.enc values ('" + theirs + "')");
    run(query, "select v as 값 from enc");
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(query.Result()->bytesValue(0, 0), theirs.toUtf8());
    // The column's name comes from a non-ASCII alias and must also decode as UTF-8.
    EXPECT_EQ(names(query), QStringList{"값"});

    // The server's error message embeds the non-ASCII table name, and it must come back intact.
    EXPECT_EQ(raised([&] { run(query, "select * from 없는표"); }), "\r\n#42S02Table 'qtest.없는표' doesn't exist");
}

TEST_F(Query, DisconnectClosesEveryQueryOnTheConnection)
{
    // other names no database. Its statement needs none, and it shows that queries on a different
    // connection are untouched.
    TMyConnection other;
    other.Server = connection.Server;
    other.Username = connection.Username;
    other.Password = connection.Password;
    TMyQuery first(connection), second(connection), elsewhere(other);
    // The data source follows first, so it must see first close too.
    TMyDataSource source(first);
    Signals firstChanges(first), secondChanges(second);
    Signals sourceChanges(source);
    run(first, "select 1");
    run(second, "select 2");
    run(elsewhere, "select 3");
    // One Disconnect closes both queries bound to connection, each emitting false once, while
    // elsewhere stays open.
    connection.Disconnect();
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(first.Active());
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(firstChanges.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(sourceChanges.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(secondChanges.seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(elsewhere.Active());
    EXPECT_TRUE(other.Connected());
}

TEST_F(Query, AQueryConnectsItsConnectionWithTheSettingsItHoldsThen)
{
    for (const bool open : {true, false}) {
        // The query is bound before any setting is filled in, so the settings are read when the
        // query connects, not when it is built.
        TMyConnection fresh;
        TMyQuery query(fresh);
        fresh.Server = test_server::host();
        fresh.Username = QStringLiteral("root");
        fresh.Password = test_server::password();
        fresh.Database = QStringLiteral("qtest");
        run(query, "select database()", open);
        EXPECT_TRUE(fresh.Connected());
        // The connection is already connected, so the new database takes effect only after a
        // reconnect. The next statement still reports qtest.
        fresh.Database = QStringLiteral("mysql"); // read at the next connect, not now
        run(query, "select database()", open);
        EXPECT_EQ(texts(query), (std::vector<QStringList>{{"qtest"}}));
    }
    TMyConnection refused;
    refused.Server = test_server::host();
    refused.Username = QStringLiteral("root");
    // A wrong password raises the server's 28000 error. The connection stays unconnected and the
    // query inactive.
    refused.Password = QStringLiteral("Not-the-pw");
    TMyQuery query(refused);
    EXPECT_TRUE(raised([&] { run(query, "select 1"); }).startsWith("\r\n#28000Access denied for user 'root'@"));
    EXPECT_FALSE(refused.Connected());
    EXPECT_FALSE(query.Active());
}

// A session the server ended is not kept: the failing statement raises, the connection reports
// itself disconnected, and the next statement logs in afresh.
TEST_F(Query, AConnectionTheServerDroppedIsNotKeptConnected)
{
    for (const bool open : {true, false}) {
        // other holds an open result on the same connection, to show that finding the session gone
        // closes every query on it.
        TMyQuery query(connection), other(connection);
        run(other, "select 1");
        run(query, "select connection_id()");
        const QString id = texts(query).front().front();
        // The session is ended from another client by its own id.
        test_server::exec("kill connection " + id);
        const QString message = raised([&] { run(query, "select 1", open); });
        // Either message is accepted for the lost session.
        EXPECT_TRUE(message == "Lost connection to MySQL server during query"
                    || message == "\r\n#70100Connection was killed")
            << message.toStdString();
        EXPECT_FALSE(connection.Connected());
        EXPECT_FALSE(other.Active());
        // The next statement logs in again on its own. The new session has a different id from the
        // killed one.
        run(query, "select connection_id()", open);
        EXPECT_TRUE(connection.Connected());
        EXPECT_NE(texts(query).front().front(), id);
    }
}

// Only the login has a time limit.
TEST_F(Query, AStatementMayRunLongerThan15Seconds)
{
    // sleep returns 0 when it runs its full time. Sixteen seconds is past the 15-second login
    // limit, so no such limit applies to reading a statement's reply.
    TMyQuery query(connection);
    run(query, "select sleep(16) as slept");
    EXPECT_EQ(texts(query), (std::vector<QStringList>{{"0"}}));
}

TEST_F(Query, AllRowsOfABigResultAreHeld)
{
    TMyQuery query(connection);
    // Row r holds seq = r + 1, a run of seq % 100 copies of letter 'A' + seq % 26, and NULL in the
    // third column on every tenth seq. For row 123456, seq is 123457: the run is 57 copies of 'J'
    // and the third value is 246914. For row 199999, seq is 200000: the run is empty and the third
    // column is NULL.
    run(query, "select seq, repeat(char(65 + seq % 26), seq % 100), if(seq % 10 = 0, null, seq * 2) "
               "from seq_1_to_200000");
    const auto result = query.Result();
    ASSERT_EQ(result->rowCount(), 200000);
    for (const qsizetype row : {qsizetype(0), qsizetype(9), qsizetype(123456), qsizetype(199999)}) {
        const qint64 seq = row + 1;
        EXPECT_EQ(result->signedValue(row, 0), seq);
        EXPECT_EQ(result->bytesValue(row, 1), QByteArray(int(seq % 100), char(65 + seq % 26)));
        EXPECT_EQ(result->isNull(row, 2), seq % 10 == 0);
        if (seq % 10 != 0) {
            EXPECT_EQ(result->signedValue(row, 2), seq * 2);
        }
    }
}

// The server gives up on a statement after it has sent rows: the rows so far are not shown.
TEST_F(Query, AnErrorAmidTheRowsRaisesAndLeavesTheQueryClosed)
{
    for (const bool open : {true, false}) {
        TMyQuery query(connection);
        // Rows for seq below 100000 are sent normally. At seq 100000 the subquery yields two rows
        // and the server stops with an error. The rows already received must be discarded, not
        // shown.
        EXPECT_EQ(raised([&] { run(query, "select seq, if(seq < 100000, seq, (select 1 union select 2)) "
                                          "from seq_1_to_100001", open); }),
                  "\r\n#21000Subquery returns more than 1 row");
        EXPECT_FALSE(query.Active());
        // The session must still be in step after the error arrives midway through the rows.
        run(query, "select 'in step'", open);
        EXPECT_EQ(texts(query), (std::vector<QStringList>{{"in step"}}));
    }
}

// Numbers and dates arrive as text and are held in their native size, read back by the column's type.
TEST_F(Query, ValuesAreHeldByTheirColumnsType)
{
    // With an empty sql_mode the zero date and zero datetime are accepted. The second insert gives
    // a row of all NULLs, since ts is declared null.
    test_server::exec(
        "set session sql_mode = ''; use qtest;"
        "create or replace table types (ti tinyint, ubi bigint unsigned, yr year, bt bit(12), f float, d double,"
        " de decimal(10,2), da date, ti6 time(6), dt3 datetime(3), ts timestamp null, zd date, zdt datetime, bl blob);"
        "insert into types values (-128, 18446744073709551615, 2024, b'101010101010', 1.1, -2.5e-300, -12345678.90,"
        " '2024-02-29', '-838:59:59.000001', '9999-12-31 23:59:59.999', '2038-01-19 03:14:07', '0000-00-00',"
        " '0000-00-00 00:00:00', x'00ff00');"
        "insert into types () values ()");
    TMyQuery query(connection);
    run(query, "select * from types");
    const auto r = query.Result();
    ASSERT_EQ(r->rowCount(), 2);
    // YEAR reads as Signed and BIT as Unsigned, while DECIMAL stays as bytes. TIMESTAMP shares
    // DateTime with DATETIME.
    const ValueKind kinds[] = {ValueKind::Signed, ValueKind::Unsigned, ValueKind::Signed, ValueKind::Unsigned,
                               ValueKind::Float, ValueKind::Double, ValueKind::Bytes, ValueKind::Date,
                               ValueKind::Time, ValueKind::DateTime, ValueKind::DateTime, ValueKind::Date,
                               ValueKind::DateTime, ValueKind::Bytes};
    ASSERT_EQ(r->columnCount(), int(std::size(kinds)));
    for (int c = 0; c < r->columnCount(); ++c) {
        EXPECT_EQ(r->kind(c), kinds[c]) << c;
        EXPECT_TRUE(r->isNull(1, c)) << c;
    }
    EXPECT_EQ(r->signedValue(0, 0), -128);
    EXPECT_EQ(r->unsignedValue(0, 1), 18446744073709551615u);
    EXPECT_EQ(r->signedValue(0, 2), 2024);
    // b'101010101010' is 0xaaa, that is 2730.
    EXPECT_EQ(r->unsignedValue(0, 3), 0xaaau);
    EXPECT_EQ(r->floatValue(0, 4), 1.1f);
    EXPECT_EQ(r->doubleValue(0, 5), -2.5e-300);
    // The decimal keeps the server's text exactly, and its scale is carried in the field's
    // decimals.
    EXPECT_EQ(r->bytesValue(0, 6), "-12345678.90");
    EXPECT_EQ(r->field(6).decimals, 2u);
    const TemporalValue date = r->temporalValue(0, 7);
    EXPECT_EQ((QList<int>{date.year, date.month, date.day}), (QList<int>{2024, 2, 29}));
    const TemporalValue time = r->temporalValue(0, 8);
    EXPECT_TRUE(time.negative);
    // The sign is held apart from the parts, and the hour may exceed 23, up to 838. A fraction of
    // .000001 is one microsecond.
    EXPECT_EQ((QList<int>{time.hour, time.minute, time.second, time.microsecond}), (QList<int>{838, 59, 59, 1}));
    EXPECT_EQ(r->field(8).decimals, 6u);
    const TemporalValue moment = r->temporalValue(0, 9);
    EXPECT_EQ((QList<int>{moment.year, moment.month, moment.day, moment.hour, moment.minute, moment.second,
                          moment.microsecond}),
              (QList<int>{9999, 12, 31, 23, 59, 59, 999000}));
    EXPECT_EQ(r->temporalValue(0, 10).year, 2038);
    EXPECT_TRUE(r->isNull(0, 11)); // zero dates are held as NULL
    EXPECT_TRUE(r->isNull(0, 12));
    EXPECT_EQ(r->bytesValue(0, 13), QByteArray("\0\xff\0", 3));
    // Character set number 63 marks binary data.
    EXPECT_EQ(r->field(13).charsetnr, 63u);
}

// A statement the server cannot prepare (an old server, a proxy; here a prepared statement of the
// session's own) is run as typed instead, and only once.
TEST_F(Query, OpenRunsAStatementTheServerCannotPrepareAsTyped)
{
    // All three statements go by text, so the session owns the prepared statements ins and sel.
    TMyQuery query(connection);
    run(query, "delete from t2; prepare ins from 'insert into t2 values (4)'; prepare sel from 'select count(*) from t2'",
        false);
    // Open is used, but a session's execute cannot itself be prepared, so Open runs it as typed
    // instead. It returns no result set.
    run(query, "execute ins");
    EXPECT_FALSE(query.Active());
    run(query, "execute sel");
    // A count of 1 shows that the insert ran exactly once and was not repeated after the failed
    // prepare.
    EXPECT_EQ(texts(query), (std::vector<QStringList>{{"1"}}));
}

// The prepare and its execute travel together. When the prepare fails, its own error is raised,
// once: nothing ran, nothing is run again as text, and the next statement finds the session in step.
TEST_F(Query, AStatementThatFailsToPrepareRaisesItsOwnErrorOnceAndRunsNothing)
{
    TMyQuery query(connection);
    run(query, "select connection_id()");
    // The session's thread id picks this session's rows out of the server's general log.
    const QString thread = texts(query).front().front();
    // The log is cleared and turned on just before the failing statement, so only what follows is
    // recorded.
    test_server::exec("set global log_output = 'TABLE'; truncate mysql.general_log; set global general_log = 1");
    EXPECT_EQ(raised([&] { run(query, "select * from no_such_table"); }),
              "\r\n#42S02Table 'qtest.no_such_table' doesn't exist");
    EXPECT_FALSE(query.Active());
    run(query, "select name from t where id = 2");
    EXPECT_EQ(texts(query), (std::vector<QStringList>{{"two"}}));
    test_server::exec("set global general_log = 0");
    // The server logs a prepare only once it has succeeded.
    EXPECT_EQ(test_server::rows("select command_type, argument from mysql.general_log where thread_id = " + thread
                                + " order by event_time"),
              (std::vector<QStringList>{{"Prepare", "select name from t where id = 2"},
                                        {"Execute", "select name from t where id = 2"},
                                        {"Close stmt", ""}}));
}

// The program opens its own statements over the binary protocol and runs typed ones over the text
// protocol: what a value shows must not depend on which brought it.
TEST_F(Query, EveryTypeShowsTheSameOverBothProtocols)
{
    // The first row holds typical and extreme values. The second holds zero, negative and very
    // long ones, with blobs larger than the first row's. The third row is all NULL.
    test_server::exec(
        "set session sql_mode = ''; use qtest;"
        "create or replace table every (b1 tinyint(1), ti tinyint, us smallint unsigned, mi mediumint, i int,"
        " zf int(6) zerofill, bi bigint, ubi bigint unsigned, yr year, bt bit(12), bt64 bit(64), f float,"
        " ff float(7,2), d double, df double(10,3), de decimal(10,2), dw decimal(30,10), da date, t time,"
        " t3 time(3), dt datetime, dt6 datetime(6), ts timestamp null, ts2 timestamp(2) null, c char(5),"
        " vc varchar(40), bn binary(4), vb varbinary(10), tx text, mb mediumblob, en enum('a','b'), st set('x','y'),"
        " g geometry);"
        "insert into every values (1, -128, 65535, -8388608, -2147483648, 42, -9223372036854775808,"
        " 18446744073709551615, 2024, b'101010101010', b'1111111111111111111111111111111111111111111111111111111111111111',"
        " 1.1, 12345.67, 0.1, 1.5, -12345678.90, 12345678901234567890.0123456789, '2024-02-29', '838:59:59',"
        " '-01:00:00.5', '2024-01-31 00:00:00', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07',"
        " '2000-01-01 12:00:00.25', 'ab', '한국어 😀', x'00ff', x'c328', 'short', x'ff00', 'b', 'x,y',"
        " st_geomfromtext('MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((2 2,3 2,3 3,2 2)))', 4326)),"
        " (0, 127, 0, 0, 0, 0, 0, 0, 1901, b'0', b'0', -3.4e38, -0.01, 1e300, -0.5, 0, 0, '0000-00-00', '100:00:00',"
        " '-00:00:00.001', '0000-00-00 00:00:00', '2024-06-01 08:05:03.000001', '1970-01-01 00:00:01', null, '', '',"
        " '', '', repeat('long ', 300), repeat(x'ab', 70000), 'a', '',"
        " st_geomfromtext('GEOMETRYCOLLECTION EMPTY'));"
        "insert into every () values ()");
    TMyQuery binary(connection), text(connection);
    openOverBothProtocols(binary, text, "select * from every");
    const auto b = binary.Result();
    ASSERT_TRUE(b);
    ASSERT_EQ(b->rowCount(), 3);

    // Both could be wrong alike: a few cells as the display-text rules have them.
    const auto shown = [&](const char* name, qsizetype row) {
        for (int c = 0; c < b->columnCount(); ++c)
            if (b->field(c).name == QLatin1String(name))
                return DisplayText(*b, row, c, MemoText::Whole);
        return QStringLiteral("(no column %1)").arg(QLatin1String(name));
    };
    // Displayed numbers use the system locale's decimal point, so the expected texts are built
    // with it.
    const QString point = QLocale::system().decimalPoint();
    // tinyint(1) shows True, and the zerofill column shows 42 without padding. A time with three
    // decimals shows -01:00:00.5 as -01:00:00 plus 500 after the point.
    const std::pair<const char*, QString> firstRow[] = {
        {"b1", "True"}, {"ubi", "18446744073709551615"}, {"zf", "42"}, {"bt", "2730"},
        {"bt64", "18446744073709551615"}, {"f", "1" + point + "1"}, {"ff", "12345" + point + "67"},
        {"df", "1" + point + "5"}, {"t", "838:59:59"}, {"t3", "-01:00:00" + point + "500"}, {"st", "x,y"},
    };
    for (const auto& [name, expected] : firstRow)
        EXPECT_EQ(shown(name, 0), expected) << name;
    EXPECT_EQ(shown("t", 1), "100:00:00");
    // A zero date displays as empty text.
    EXPECT_EQ(shown("da", 1), ""); // a zero date
    EXPECT_EQ(shown("dt", 1), "");
    // Column 17 is da: the zero date is held as NULL.
    EXPECT_TRUE(b->isNull(1, 17));
    // Column 29 is mb, holding 70000 bytes. Column 28 is tx, where 300 copies of the five-byte
    // "long " make 1500 bytes.
    EXPECT_EQ(b->bytesValue(1, 29).size(), 70000); // longer than the buffer the first rows used
    EXPECT_EQ(b->bytesValue(1, 28).size(), 1500);
}

// A FLOAT or DOUBLE shows what the server writes for it in the text protocol (a FLOAT with six
// significant digits, fixed decimals where the column has them, ties to even), read by the
// general number rule (15 digits, half up): the same over the binary protocol, which brings the
// stored float or double itself.
TEST_F(Query, RealsShowTheServersTextOverBothProtocols)
{
    struct Real {
        const char* type;
        const char* literal;
        const char* shown; // with "." for the decimal point
    };
    // Each entry becomes one column c0, c1 and so on, in a single row. The literals are SQL
    // expressions, so "0.1 + 0.2" is computed by the server. 16777217 is stored in a float as
    // 16777216 and shows as 16777200 at six digits. 1234565 and 1234575 tie at six digits and go
    // to the even digit. A float(20,10) column shows the stored float's own decimals, for example
    // 0.1000000015 for 0.1.
    const Real reals[] = {
        {"float", "123456789", "123457000"},
        {"float", "1.23456789", "1.23457"},
        {"float", "0.1", "0.1"},
        {"float", "1.1", "1.1"},
        {"float", "3.4e38", "3.4E38"},
        {"float", "-3.4e38", "-3.4E38"},
        {"float", "1.17549e-38", "1.17549E-38"},
        {"float", "1e-45", "1.4013E-45"},
        {"float", "-1.5e-7", "-1.5E-7"},
        {"float", "16777217", "16777200"},
        {"float", "1234565", "1234560"},
        {"float", "1234575", "1234580"},
        {"float", "0.000123456789", "0.000123457"},
        {"float(7,3)", "1.23456789", "1.235"},
        {"float(7,3)", "9999.999", "9999.999"},
        {"float(7,3)", "-0.5", "-0.5"},
        {"float(20,10)", "0.1", "0.1000000015"},
        {"float(20,10)", "123456.789", "123456.7890625"},
        {"float unsigned zerofill", "1.5", "1.5"},
        {"float unsigned zerofill", "123456789", "123457000"},
        {"double", "1.2345678901234567e-300", "1.23456789012346E-300"},
        {"double", "0.1000000000000005", "0.100000000000001"},
        {"double", "1.7976931348623157e308", "1.79769313486232E308"},
        {"double", "5e-324", "5E-324"},
        {"double", "123456789012345678", "1.23456789012346E17"},
        {"double", "0.1 + 0.2", "0.3"},
        {"double", "2e0 / 3", "0.666666666666667"},
        {"double", "-0.00001", "-0.00001"},
        {"double(10,2)", "2.5", "2.5"},
        {"double(30,25)", "0.1", "0.1"},
        {"double unsigned zerofill", "1e300", "1E300"},
    };
    QStringList columns, values;
    for (std::size_t i = 0; i < std::size(reals); ++i) {
        columns << QStringLiteral("c%1 %2").arg(i).arg(QLatin1String(reals[i].type));
        values << QLatin1String(reals[i].literal);
    }
    test_server::exec(QStringLiteral("use qtest; create or replace table reals (%1); insert into reals values (%2)")
                          .arg(columns.join(u','), values.join(u',')));
    TMyQuery binary(connection), text(connection);
    openOverBothProtocols(binary, text, "select * from reals");
    const auto b = binary.Result();
    ASSERT_TRUE(b);
    const QString point = QLocale::system().decimalPoint();
    // Cell i of the single row is compared with the expected text after "." is replaced by the
    // locale's decimal point.
    for (std::size_t i = 0; i < std::size(reals); ++i)
        EXPECT_EQ(DisplayText(*b, 0, int(i), MemoText::Whole), QString::fromLatin1(reals[i].shown).replace(u'.', point))
            << reals[i].type << " " << reals[i].literal;
}

} // namespace
