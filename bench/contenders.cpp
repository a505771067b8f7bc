/*
 * Runs one measuring contender per process. Each function sets up its client: a bare Connector/C
 * session, a Qt SQL model, the program's own connection and query, or its offscreen window. It
 * then times a single step with a Step and prints the figures through report, whose zero becomes
 * the exit status. Any failure goes through fail, which writes to standard error and exits with
 * status 2, so the parent sees a nonzero status instead of figures. The window contenders drive
 * TForm1 with QTest clicks and key presses and end each timing at the next paint seen by a
 * PaintWatch, while a repeating timer ends the run if a modal error box appears.
 */
#include "contenders.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTest>
#include <QTimer>
#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include "application.h"
#include "db_adv_grid.h"
#include "memo.h"
#include "my_connection.h"
#include "my_query.h"
#include "process.h"
#include "relay_counters.h"
#include "sql_adm.h"

namespace {

// Repeats of each jump in a big result; their median and worst are reported.
constexpr int kJumpRepeats = 9;
// A press that has not painted by then has failed.
constexpr double kPaintTimeoutSeconds = 600;

// The statement every contender runs, with the table name pasted in unquoted: a target table "big"
// gives "select * from big".
QString selectAll(const Target& target) { return QStringLiteral("select * from ") + target.table; }

// The cost of one step: time, this process's CPU, and memory over what was resident before it.
class Step {
public:
    // Members are set in declaration order, so the CPU reading comes first and the wall clock
    // last. The reset and memory read that come before start_ therefore count in cpu but not in
    // seconds.
    Step() : cpu_(CpuSeconds())
    {
        ResetPeak();
        before_ = MemoryNow();
        start_ = MonotonicSeconds();
    }
    // Call once, after the step; the four figures go under fixed names and overwrite any already
    // there. Both memory figures are taken over the resident size read in the constructor: 50,000
    // kB resident before, with a peak of 250,000 and 180,000 still resident after, gives peak_kb
    // 200,000 and held_kb 130,000. held_kb is negative when less stays resident than was there
    // before.
    void end(Figures& figures) const
    {
        const double seconds = MonotonicSeconds() - start_;
        const double cpu = CpuSeconds() - cpu_;
        const Memory after = MemoryNow();
        figures["seconds"] = seconds;
        figures["cpu"] = cpu;
        figures["peak_kb"] = double(after.peakKb - before_.residentKb);
        figures["held_kb"] = double(after.residentKb - before_.residentKb);
    }

private:
    double cpu_;
    Memory before_;
    double start_ = 0;
};

// Prints the figures as one line on standard output and returns 0, which each contender passes
// back as the process's exit status.
int report(const Figures& figures)
{
    std::printf("%s\n", FormatFigures(figures).c_str());
    return 0;
}

// Ends the whole process with status 2 from anywhere, including lambdas and Qt slots. std::exit
// does not unwind the stack, so destructors of locals such as open sessions do not run.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "sql_bench: %s\n", qPrintable(what));
    std::exit(2);
}

// --- the window ------------------------------------------------------------------------------

// Notes whether a widget has been painted since it was last asked.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    // Tells whether a paint came since the last call and clears the flag, so each paint is counted
    // once.
    bool take() { return std::exchange(painted_, false); }

protected:
    // Only records Paint events; returning false lets every event, paints included, still reach
    // the widget.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

private:
    bool painted_ = false;
};

// Seconds from an action to the end of the paint it causes in `watch`'s widget. The paint runs
// inside processEvents, so once processEvents returns with the widget painted, the frame is done.
double timeToPaint(PaintWatch& watch, const std::function<void()>& action)
{
    // First delivers whatever is already queued, then clears the flag, so a paint left over from
    // earlier work does not end this timing at once.
    QCoreApplication::processEvents();
    watch.take();
    const double start = MonotonicSeconds();
    action();
    // Waits for the first paint after the action. A press that never paints ends the process once
    // kPaintTimeoutSeconds have passed.
    while (!watch.take()) {
        if (MonotonicSeconds() - start > kPaintTimeoutSeconds)
            fail(QStringLiteral("the result grid was not painted"));
        QCoreApplication::processEvents();
    }
    return MonotonicSeconds() - start;
}

// A left click on the data row of a list that shows `name`.
void clickName(TDBAdvGrid* list, const QString& name)
{
    // Grid rows are searched from 1, with the name in column 1, and grid row n maps to model row
    // n-1. A match in grid row 3 is clicked at model row 2, after scrolling it into view so its
    // visualRect lies on screen.
    for (int row = 1; row < list->RowCount(); ++row) {
        if (list->Cells(1, row) != name)
            continue;
        const QModelIndex index = list->model()->index(row - 1, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return;
    }
    // Reached only when no row matched; otherwise the first matching row is the one clicked.
    fail(QStringLiteral("\"%1\" is not in the list").arg(name));
}

// An error box would wait for a person: report its text and give up.
void failOnErrorBox(QTimer& timer)
{
    // Fires every 20 ms for as long as the timer lives, so the caller keeps it for the whole run;
    // fail ends the process from inside the slot.
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            fail(QStringLiteral("error box: ") + box->text());
    });
    timer.start(20);
}

void measureJumps(TDBAdvGrid* grid, PaintWatch& watch, Figures& figures)
{
    // Every jump below is timed from the first row. With kJumpRepeats of 9, each of the three
    // jumps gets 9 timed frames, 27 in all.
    QScrollBar* bar = grid->verticalScrollBar();
    const std::vector<std::pair<std::string, std::function<void()>>> jumps = {
        {"end", [bar] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"middle", [bar] { bar->setValue(bar->maximum() / 2); }},
        {"ctrl_end", [grid] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); }},
    };
    std::vector<std::vector<double>> times(jumps.size());
    for (int repeat = 0; repeat < kJumpRepeats; ++repeat) {
        for (std::size_t j = 0; j < jumps.size(); ++j) {
            QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier); // back to the first row, untimed
            times[j].push_back(timeToPaint(watch, jumps[j].second));
        }
    }
    for (std::size_t j = 0; j < jumps.size(); ++j) {
        // Names are built from the jump, e.g. jump_end_median and jump_end_max. max_element needs
        // a nonempty list, which kJumpRepeats above zero gives.
        figures["jump_" + jumps[j].first + "_median"] = Median(times[j]);
        figures["jump_" + jumps[j].first + "_max"] = *std::max_element(times[j].begin(), times[j].end());
    }
    // The row under the viewport's bottom pixel line, counted from 1; rowAt gives -1 when no row
    // is there, which reports 0.
    figures["last_row_shown"] = grid->rowAt(grid->viewport()->height() - 1) + 1;
}

// The window shown, its login fields filled in for the target.
void showFor(TForm1& form, const Target& target)
{
    // The window must be exposed before fields are filled and buttons are clicked; a window that
    // never shows ends the run.
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        fail(QStringLiteral("the window was not shown"));
    form.hostname->setText(target.host);
    form.username->setText(QStringLiteral("root"));
    form.password->setText(target.password);
}

// A plain Connector/C session, as the bare loops use it.
MYSQL* connectBare(const Target& target)
{
    // Connects with utf8mb4, the target's database and port 3306; a failed connect ends the
    // process with the library's message.
    MYSQL* mysql = mysql_init(nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, qPrintable(target.host), "root", qPrintable(target.password),
                            qPrintable(target.database), 3306, nullptr, 0))
        fail(QString::fromUtf8(mysql_error(mysql)));
    return mysql;
}

} // namespace

int BareLoop(const Target& target)
{
    MYSQL* mysql = connectBare(target);
    const QByteArray sql = selectAll(target).toUtf8();
    Figures figures;
    unsigned long long rows = 0, bytes = 0;
    // Timing starts before the query is sent, so seconds covers the server's execution as well as
    // the transfer.
    const Step step;
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail(QString::fromUtf8(mysql_error(mysql)));
    // mysql_use_result reads rows one by one off the connection instead of storing the whole
    // result in the client first.
    MYSQL_RES* result = mysql_use_result(mysql);
    if (!result)
        fail(QString::fromUtf8(mysql_error(mysql)));
    const unsigned columns = mysql_num_fields(result);
    // mysql_fetch_row gives null both at the end and on an error, so the error number is checked
    // after the loop. A NULL value has length 0 and adds nothing to text_bytes.
    while (mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned c = 0; c < columns; ++c)
            bytes += lengths[c];
        ++rows;
    }
    if (mysql_errno(mysql) != 0)
        fail(QString::fromUtf8(mysql_error(mysql)));
    mysql_free_result(result);
    // The step ends after the result is freed but before the close, so closing the session is not
    // in the figures.
    step.end(figures);
    mysql_close(mysql);
    figures["rows"] = double(rows);
    figures["text_bytes"] = double(bytes);
    return report(figures);
}

int BareBinaryLoop(const Target& target)
{
    MYSQL* mysql = connectBare(target);
    const QByteArray sql = selectAll(target).toUtf8();
    Figures figures;
    unsigned long long rows = 0, bytes = 0;
    const Step step;
    // Preparing, running and fetching all fall inside the step.
    MYSQL_STMT* statement = mysql_stmt_init(mysql);
    if (mysql_stmt_prepare(statement, sql.constData(), static_cast<unsigned long>(sql.size())) != 0
        || mysql_stmt_execute(statement) != 0)
        fail(QString::fromUtf8(mysql_stmt_error(statement)));
    MYSQL_RES* metadata = mysql_stmt_result_metadata(statement);
    const unsigned columns = mysql_num_fields(metadata);
    const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
    // Numbers and dates into native slots, strings into a buffer each (a longer value is cut:
    // its length is all this loop touches).
    struct Slot {
        char buffer[1024];
        unsigned long length = 0;
        my_bool null = 0;
    };
    // Value-initialized, so every MYSQL_BIND field not set below stays zero.
    std::vector<Slot> cells(columns);
    std::vector<MYSQL_BIND> binds(columns);
    for (unsigned c = 0; c < columns; ++c) {
        MYSQL_BIND& bind = binds[c];
        bind.buffer = cells[c].buffer;
        bind.length = &cells[c].length;
        bind.is_null = &cells[c].null;
        // Integer types land in a 64-bit slot, FLOAT and DOUBLE in their own, and date and time
        // types in a time struct. Everything else, DECIMAL and TEXT included, comes back as a
        // string; only strings get a buffer_length.
        switch (fields[c].type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR: bind.buffer_type = MYSQL_TYPE_LONGLONG; break;
        case MYSQL_TYPE_FLOAT: bind.buffer_type = MYSQL_TYPE_FLOAT; break;
        case MYSQL_TYPE_DOUBLE: bind.buffer_type = MYSQL_TYPE_DOUBLE; break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP: bind.buffer_type = MYSQL_TYPE_DATETIME; break;
        default:
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer_length = sizeof cells[c].buffer;
            break;
        }
    }
    // Only the field types were needed, so the metadata is freed before binding.
    mysql_free_result(metadata);
    if (mysql_stmt_bind_result(statement, binds.data()) != 0)
        fail(QString::fromUtf8(mysql_stmt_error(statement)));
    // MYSQL_DATA_TRUNCATED, which a string over 1024 bytes gives, still counts as a row. The loop
    // stops on MYSQL_NO_DATA or an error, and the check after it catches the error.
    for (int status; (status = mysql_stmt_fetch(statement)) == 0 || status == MYSQL_DATA_TRUNCATED;) {
        for (const Slot& slot : cells)
            bytes += slot.length;
        ++rows;
    }
    if (mysql_errno(mysql) != 0)
        fail(QString::fromUtf8(mysql_error(mysql)));
    mysql_stmt_close(statement);
    step.end(figures);
    mysql_close(mysql);
    figures["rows"] = double(rows);
    return report(figures);
}

int QtSqlModel(int& argc, char** argv, const Target& target, bool readValues)
{
    // The application object must exist before the QMYSQL driver is loaded; the port and root
    // account match the bare loops.
    QCoreApplication application(argc, argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"));
    db.setHostName(target.host);
    db.setPort(3306);
    db.setUserName(QStringLiteral("root"));
    db.setPassword(target.password);
    db.setDatabaseName(target.database);
    if (!db.open())
        fail(db.lastError().text());
    Figures figures;
    QSqlQueryModel model;
    {
        const Step step;
        model.setQuery(selectAll(target), db);
        // The model fetches in batches, so it keeps pulling until canFetchMore is false; only then
        // does the step end, with every row held.
        while (model.canFetchMore())
            model.fetchMore();
        step.end(figures);
    }
    // A failed query leaves an error on the model rather than throwing, so it is checked after the
    // step.
    if (model.lastError().isValid())
        fail(model.lastError().text());
    figures["rows"] = model.rowCount();
    if (!readValues)
        return report(figures);
    // What a reader of every value pays on top: a QVariant per value.
    const double start = MonotonicSeconds();
    qsizetype characters = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            characters += model.data(model.index(row, column)).toString().size();
    figures["values_seconds"] = MonotonicSeconds() - start;
    figures["values_characters"] = double(characters);
    return report(figures);
}

int QueryOpen(const Target& target)
{
    TMyConnection connection;
    connection.Server = target.host;
    connection.Username = QStringLiteral("root");
    connection.Password = target.password;
    connection.Database = target.database;
    TMyQuery query(connection);
    query.SQL.append(selectAll(target));
    Figures figures;
    try {
        // The connect runs before the step, so only Open is measured; a std::exception from either
        // ends the process.
        connection.Connect();
        const Step step;
        query.Open();
        step.end(figures);
    } catch (const std::exception& error) {
        fail(QString::fromLocal8Bit(error.what()));
    }
    // An inactive query after Open reports -1 rows, which the driver's row check rejects.
    figures["rows"] = double(query.Active() ? query.Result()->rowCount() : -1);
    return report(figures);
}

int LoginTimes(const Target& target)
{
    // Each connection lives only for its pass of the loop, and only Connect is timed; no database
    // is set. The median of the 25 times is reported.
    constexpr int kLogins = 25;
    std::vector<double> times;
    for (int i = 0; i < kLogins; ++i) {
        TMyConnection connection;
        connection.Server = target.host;
        connection.Username = QStringLiteral("root");
        connection.Password = target.password;
        const double start = MonotonicSeconds();
        try {
            connection.Connect();
        } catch (const std::exception& error) {
            fail(QString::fromLocal8Bit(error.what()));
        }
        times.push_back(MonotonicSeconds() - start);
    }
    return report({{"seconds", Median(times)}, {"logins", kLogins}});
}

int TablePress(int& argc, char** argv, const Target& target, const QString& smallTable, bool jumps, bool blocking)
{
    // The application and error timer come first, so an error box during setup already ends the
    // run.
    TApplication application(argc, argv);
    QTimer errorWatch;
    failOnErrorBox(errorWatch);
    TForm1 form;
    // With blocking, the Waiter of both connections is cleared before the window is shown.
    if (blocking)
        form.Connection.Waiter = form.Connection2.Waiter = nullptr;
    showFor(form, target);
    // Button2 connects, then the database row is clicked. The PaintWatch is installed only after
    // that, so those paints are not counted.
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    clickName(form.db_list, target.database);

    PaintWatch watch(form.dbgrid->viewport());
    Figures figures;
    // When a small table is given, it is pressed and timed first, so the big press starts from a
    // grid that already shows a result.
    if (!smallTable.isEmpty())
        figures["small_seconds"] = timeToPaint(watch, [&] { clickName(form.table_list, smallTable); });
    {
        // The Step wraps the whole wait for the paint, so seconds covers the query, the transfer
        // and the frame.
        const Step step;
        timeToPaint(watch, [&] { clickName(form.table_list, target.table); });
        step.end(figures);
    }
    // The row count is one less than the grid's RowCount, matching clickName's offset between grid
    // and model rows.
    figures["rows"] = form.dbgrid->RowCount() - 1;
    if (jumps)
        measureJumps(form.dbgrid, watch, figures);
    return report(figures);
}

int RemoteSteps(int& argc, char** argv, const Target& target, const std::string& relayStats, const QString& smallTable)
{
    TApplication application(argc, argv);
    QTimer errorWatch;
    failOnErrorBox(errorWatch);
    Figures figures;
    // A step's time, and what crossed the relay meanwhile.
    const auto measure = [&](const std::string& name, const std::function<void()>& step) {
        const RelayReading before = ReadRelay(relayStats);
        const double start = MonotonicSeconds();
        step();
        figures[name + "_seconds"] = MonotonicSeconds() - start;
        const RelayReading after = ReadRelay(relayStats);
        figures[name + "_up"] = after.bytesUp - before.bytesUp;
        figures[name + "_down"] = after.bytesDown - before.bytesDown;
        figures[name + "_trips"] = after.roundTrips - before.roundTrips;
    };
    // A login on a connection of its own, destroyed at the end of the lambda, before the window
    // exists.
    measure("login", [&] {
        TMyConnection connection;
        connection.Server = target.host;
        connection.Username = QStringLiteral("root");
        connection.Password = target.password;
        connection.Connect();
    });

    TForm1 form;
    showFor(form, target);
    // One watch each for the two lists and the grid, so each step waits for the widget it fills.
    PaintWatch databases(form.db_list->viewport()), tables(form.table_list->viewport()), grid(form.dbgrid->viewport());
    measure("connect", [&] { timeToPaint(databases, [&] { QTest::mouseClick(form.Button2, Qt::LeftButton); }); });
    measure("pick", [&] { timeToPaint(tables, [&] { clickName(form.db_list, target.database); }); });
    measure("small", [&] { timeToPaint(grid, [&] { clickName(form.table_list, smallTable); }); });
    measure("big", [&] { timeToPaint(grid, [&] { clickName(form.table_list, target.table); }); });
    figures["rows"] = form.dbgrid->RowCount() - 1;
    // The typed step runs the same select from Memo1. The window is made active and Memo1 focused
    // so that the F5 press reaches it.
    form.Memo1->SetText(selectAll(target));
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.Memo1->setFocus();
    measure("typed", [&] { timeToPaint(grid, [&] { QTest::keyClick(form.Memo1, Qt::Key_F5); }); });
    // The typed select must show exactly as many rows as the press did, or the run fails.
    if (form.dbgrid->RowCount() - 1 != figures["rows"])
        fail(QStringLiteral("the typed select showed another number of rows"));
    return report(figures);
}
