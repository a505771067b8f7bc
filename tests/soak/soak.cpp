// The soak: the real window driven by a seeded random stream of what people do, against a
// throwaway server that is killed and restarted under it, with invariants checked as it goes.
//
//   sql_soak --server ADDR --data DIR --throwaway SCRIPT --seed S --minutes M [--actions N]
//            [--log FILE]
//
// scripts/soak builds it, starts the server with the soak's databases, and runs it. The seed
// fixes every choice, the server kills included, so a run is repeated by its seed; --actions stops
// after that many actions (a replay up to a failure). On a failure it prints the seed, the action
// number and the last 50 actions, writes them to the log, and exits with status 1.
//
// To find where memory goes: with SOAK_GROWTH set it adds up the allocator's change over each kind
// of action and prints the sums, and ends without freeing anything, so that a heap profiler
// (heaptrack) lists what was still held as unfreed.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmapCache>
#include <QProcess>
#include <QScrollBar>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <malloc.h>
#include <numeric>
#include <random>

#include "application.h"
#include "table_ref.h"
#include "window_driver.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#endif
#ifdef SOAK_ASAN
// The sanitizer runtime's own count (GCC ships no header for its interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    QString server, data, throwaway, log;
    quint64 seed = 1;
    double minutes = 1;
    long long actions = -1;
};

// Whatever the allocator holds now: ASan's own count under the sanitizers, the heap in use otherwise.
double allocatedBytes()
{
#ifdef SOAK_ASAN
    return double(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
#endif
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Editor texts: statements that work, fail, change the table list, take a while, and texts that
// are no statement at all. "%T" is replaced by a scratch table's name.
const QStringList kCorpus = {
    QStringLiteral("select * from mixed"),
    QStringLiteral("select id, txt from big where id < 50"),
    QStringLiteral("select count(*) from big"),
    QStringLiteral("insert into scratch (txt) values ('soak 한글 😀')"),
    QStringLiteral("update scratch set txt = concat(txt, '+') where id % 3 = 0"),
    QStringLiteral("delete from scratch where id % 5 = 0"),
    QStringLiteral("create table %T (id int primary key, txt varchar(20) not null)"),
    QStringLiteral("drop table if exists %T"),
    QStringLiteral("select 1; select 2"),
    QStringLiteral("insert into scratch (txt) values ('a'); select * from scratch"),
    QStringLiteral("select * from no_such_table"),
    QStringLiteral("selec broken"),
    QString(),
    QStringLiteral("   "),
    QStringLiteral("select '\u00a0', 'emoji 😀', 'line\u2028sep'"),
    QStringLiteral("select '") + QChar(0xD800) + QStringLiteral("'"),
    QStringLiteral("select sleep(0.3)"),
    QStringLiteral("select '") + QString(3000, u'x') + QStringLiteral("' as long_line"),
    QStringLiteral("use soak2"),
    QStringLiteral("show tables"),
    QStringLiteral("select"),
    QStringLiteral("insert into "),
};

// Statements that take long enough to be stopped: on the server, while rows trickle in, and
// while a large result arrives.
const QStringList kSlow = {
    QStringLiteral("select sleep(30)"),
    QStringLiteral("select sleep(4)"),
    QStringLiteral("select id, txt, sleep(0.02) from soak1.big where id <= 300"),
    QStringLiteral("select * from soak1.big"),
};

// What a stop may end with: the server's interruption, a result that came first, a dropped session.
const QStringList kStopBoxes = {
    QStringLiteral("Query execution was interrupted"),
    QStringLiteral("The statement had already finished on the server; its result was dropped."),
    QStringLiteral("The statement was stopped and the connection to the server was closed."),
    QStringLiteral("Connecting to the server was cancelled."),
};

const QStringList kHosts = {QString(), QStringLiteral("127.0.0.2"), QStringLiteral("nowhere.invalid")};

class Soak {
public:
    explicit Soak(const Options& options) : options_(options), random_(options.seed) {}

    int run()
    {
        setField(w_.form.hostname, options_.server);
        const auto end = Clock::now() + std::chrono::duration<double, std::ratio<60>>(options_.minutes);
        for (action_ = 1; Clock::now() < end && (options_.actions < 0 || action_ <= options_.actions); ++action_) {
            if (!step())
                return 1;
        }
        return finish();
    }

private:
    // One action, its outcome checked. False when an invariant failed.
    bool step()
    {
        // The driver keeps every box it saw: forget them, or they would count as the window's growth.
        w_.boxes.titles.clear();
        w_.boxes.icons.clear();
        w_.boxes.texts.clear();
        const auto start = Clock::now();
        const double before = traceGrowth_ ? allocatedBytes() : 0;
        const bool slow = act();
        QCoreApplication::processEvents();
        if (!failure_.isEmpty())
            return false;
        if (traceGrowth_ && !history_.empty()) {
            const QString kind = history_.back().section(u' ', 1, 1);
            growth_[kind] += allocatedBytes() - before;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const bool boxed = !w_.boxes.texts.isEmpty();
        boxes_ += int(w_.boxes.texts.size());
        if (boxed)
            note(QStringLiteral("  box: ") + w_.boxes.texts.back().left(120));
        if (serverUp_ && !slow && seconds > 10)
            return failed(QStringLiteral("the action took %1 s").arg(seconds));
        if (pendingBrowse_ && !boxed && serverUp_)
            return checkBrowse();
        return true;
    }

    // Picks and does an action; true when it may rightly take long.
    bool act()
    {
        pendingBrowse_ = false;
        if (action_ == nextKill_)
            return killServer();
        if (action_ == restartAt_)
            return restartServer();
        // Not ==: a kill or a restart may fall on the same action, and the turn would be lost for good.
        if (action_ >= nextSessionKill_) {
            nextSessionKill_ = action_ + 50 + std::int64_t(below(200));
            if (serverUp_)
                return killSession();
        }
        if (action_ >= nextStop_) {
            nextStop_ = action_ + 100 + std::int64_t(below(300));
            if (serverUp_)
                return stopSlowStatement();
        }
        switch (pick({30, 12, 10, 8, 14, 6, 4})) {
        case 0: return clickGrid();
        case 1: return pressKey();
        case 2: return runF5();
        case 3: return pressButton();
        case 4: return putText();
        case 5: return changeFields();
        default: return browseSomething();
        }
    }

    bool clickGrid()
    {
        TDBAdvGrid* grids[] = {w_.form.dbgrid, w_.form.table_list, w_.form.db_list};
        TDBAdvGrid* grid = grids[pick({2, 2, 1})];
        const int row = int(below(std::min(grid->RowCount(), 60)));
        const int col = int(below(std::min(grid->ColCount(), 10)));
        const Qt::KeyboardModifiers mods = chance(0.2) ? Qt::ShiftModifier : Qt::NoModifier;
        note(QStringLiteral("click %1 col %2 row %3%4").arg(grid->objectName()).arg(col).arg(row)
                 .arg(mods ? QStringLiteral(" +shift") : QString()));
        if (row == 0 && col == 0)
            return false; // the corner button: nothing to click with the driver
        pendingBrowse_ = grid == w_.form.table_list && row > 0 && col == 1 && !mods;
        browsedTable_ = pendingBrowse_ ? grid->Cells(1, row) : QString();
        clickCell(grid, col, row, mods);
        return false;
    }

    bool browseSomething()
    {
        TDBAdvGrid* list = w_.form.table_list;
        if (list->RowCount() < 2 || list->Cells(1, 1).isEmpty())
            return clickGrid();
        const int row = 1 + int(below(list->RowCount() - 1));
        note(QStringLiteral("browse row %1 (%2)").arg(row).arg(list->Cells(1, row)));
        pendingBrowse_ = true;
        browsedTable_ = list->Cells(1, row);
        clickCell(list, 1, row);
        return false;
    }

    bool pressKey()
    {
        const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Tab, Qt::Key_Escape,
                                Qt::Key_Return, Qt::Key_PageDown, Qt::Key_End};
        const Qt::Key key = keys[below(std::size(keys))];
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w_.form;
        note(QStringLiteral("key %1 on %2").arg(int(key), 0, 16).arg(target->objectName()));
        QTest::keyClick(target, key, modifiers());
        return false;
    }

    bool runF5()
    {
        QWidget* targets[] = {w_.form.Memo1, w_.form.dbgrid, w_.form.hostname};
        QWidget* target = targets[below(3)];
        const Qt::KeyboardModifiers mods = modifiers();
        note(QStringLiteral("F5 on %1 mods %2: %3").arg(target->objectName()).arg(int(mods), 0, 16)
                 .arg(w_.form.Memo1->Text().left(80)));
        focusOn(target);
        QTest::keyClick(target, Qt::Key_F5, mods);
        return w_.form.Memo1->Text().contains(QStringLiteral("sleep"));
    }

    bool pressButton()
    {
        QPushButton* buttons[] = {w_.form.Button1, w_.form.Button3, w_.form.Button4, w_.form.Button5, w_.form.Button6};
        QPushButton* button = buttons[pick({3, 1, 2, 2, 2})];
        note(QStringLiteral("press %1: %2").arg(button->objectName(), w_.form.Memo1->Text().left(80)));
        const bool slow = button == w_.form.Button1 && w_.form.Memo1->Text().contains(QStringLiteral("sleep"));
        press(button);
        return slow;
    }

    bool putText()
    {
        QString text = kCorpus[qsizetype(below(std::size_t(kCorpus.size())))];
        text.replace(QStringLiteral("%T"), QStringLiteral("scratch_%1").arg(below(3)));
        note(QStringLiteral("text: ") + text.left(80));
        focusOn(w_.form.Memo1);
        if (chance(0.5)) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(w_.form.Memo1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w_.form.Memo1, Qt::Key_V, Qt::ControlModifier);
        } else {
            w_.form.Memo1->SetText(text);
        }
        return false;
    }

    bool changeFields()
    {
        const bool away = chance(0.3);
        setField(w_.form.hostname, away ? kHosts[qsizetype(below(std::size_t(kHosts.size())))] : options_.server);
        if (w_.form.hostname->text().isEmpty())
            setField(w_.form.hostname, QStringLiteral("127.0.0.3")); // never the design-time localhost
        setField(w_.form.username, chance(0.9) ? QStringLiteral("root") : QStringLiteral("nobody"));
        setField(w_.form.password, chance(0.9) ? test_server::password() : QStringLiteral("wrong"));
        const bool connect = chance(0.5);
        note(QStringLiteral("fields %1/%2, then %3").arg(w_.form.hostname->text(), w_.form.username->text(),
                                                         connect ? QStringLiteral("connect") : QStringLiteral("pick")));
        if (connect)
            press(w_.form.Button2);
        else if (w_.form.db_list->RowCount() > 1)
            clickCell(w_.form.db_list, 1, 1 + int(below(w_.form.db_list->RowCount() - 1)));
        return false;
    }

    bool killServer()
    {
        note(QStringLiteral("server killed"));
        QFile pid(options_.data + QStringLiteral("/pid"));
        if (pid.open(QIODevice::ReadOnly))
            ::kill(pid.readAll().trimmed().toInt(), SIGKILL);
        QProcess::execute(options_.throwaway, {QStringLiteral("stop"), options_.data});
        serverUp_ = false;
        ++kills_;
        restartAt_ = action_ + 5 + std::int64_t(below(35));
        nextKill_ = restartAt_ + 200 + std::int64_t(below(400));
        return true;
    }

    bool restartServer()
    {
        note(QStringLiteral("server restarted"));
        const int status = QProcess::execute(options_.throwaway, {QStringLiteral("start"), options_.data, options_.server});
        serverUp_ = status == 0;
        if (!serverUp_)
            failed(QStringLiteral("the server did not start again"));
        return true;
    }

    // Ends one of the window's sessions from the server's side.
    bool killSession()
    {
        const QStringList ids = oracle(QStringLiteral(
            "select id from information_schema.processlist where command != 'Daemon' and id != connection_id() "
            "and host like '127.%'"));
        note(QStringLiteral("sessions killed: ") + ids.join(u' '));
        if (!ids.isEmpty()) {
            oracle(QStringLiteral("kill ") + ids[qsizetype(below(std::size_t(ids.size())))]);
            ++sessionKills_;
        }
        return false;
    }

    // A slow statement run with F5 and stopped from a timer while the window waits for it: by Esc
    // (any modifier), by Esc twice, or by the strip's Stop button; before the stop, sometimes keys
    // or a press that the window must drop. Every choice is drawn here, before the run, so that
    // the stream stays the seed's whatever the timing.
    bool stopSlowStatement()
    {
        enum Way { Esc, EscTwice, StopButton };
        enum Stray { None, Keys, TableClick, DatabaseClick, Button };
        const QString statement = kSlow[qsizetype(below(std::size_t(kSlow.size())))];
        const auto way = Way(pick({5, 2, 2}));
        const auto stray = Stray(pick({4, 1, 1, 1, 1}));
        const qint64 delayMs = 50 + qint64(below(2000));
        // A second press right after the first, or once the stop session may be under way.
        const qint64 secondMs = qint64(below(3)) * 80;
        const Qt::KeyboardModifiers mods = modifiers();
        QPushButton* strayButtons[] = {w_.form.Button1, w_.form.Button3, w_.form.Button4, w_.form.Button5, w_.form.Button6};
        QPushButton* strayButton = strayButtons[below(std::size(strayButtons))];
        const int strayRow = 1 + int(below(20));
        const QString ways[] = {QStringLiteral("Esc"), QStringLiteral("Esc twice"), QStringLiteral("Stop")};
        note(QStringLiteral("stop by %1 (mods %2) after %3 ms, stray input %4: %5")
                 .arg(ways[way]).arg(int(mods), 0, 16).arg(delayMs).arg(int(stray)).arg(statement));
        focusOn(w_.form.Memo1);
        w_.form.Memo1->SetText(statement);
        const QString database = w_.form.Connection2.Database;
        auto* strip = w_.form.findChild<QWidget*>(QStringLiteral("progressStrip"));
        auto* stopButton = w_.form.findChild<QPushButton*>(QStringLiteral("progressStop"));

        QElapsedTimer since;
        since.start();
        qint64 stoppedAt = -1;
        int presses = 0;
        bool strayDone = stray == None;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Only while the window waits for the server: whatever else comes is an ordinary action.
            if (!HandlersHeld() || since.elapsed() < delayMs)
                return;
            if (!strayDone) {
                strayDone = true;
                dropStray(stray, strayRow, strayButton);
                return;
            }
            const bool first = presses == 0;
            if (first && way == StopButton) {
                if (!strip->isVisible())
                    return;
                QTest::mouseClick(stopButton, Qt::LeftButton);
            } else if (first || (way == EscTwice && presses == 1 && since.elapsed() >= stoppedAt + secondMs)) {
                QTest::keyClick(w_.form.Memo1, Qt::Key_Escape, mods);
            } else {
                return;
            }
            ++presses;
            if (first) {
                stoppedAt = since.elapsed();
                if (way == EscTwice && secondMs == 0) {
                    QTest::keyClick(w_.form.Memo1, Qt::Key_Escape, mods);
                    ++presses;
                }
            }
        });
        timer.start(10);
        QTest::keyClick(w_.form.Memo1, Qt::Key_F5);
        timer.stop();
        const qint64 returnedAt = since.elapsed();

        if (strayDone && stray != None) {
            ++straysDropped_;
            if (w_.form.Memo1->Text() != statement || w_.form.Connection2.Database != database)
                return failed(QStringLiteral("input that came while the statement ran was acted on: editor \"%1\", "
                                             "database %2 (was %3)")
                                  .arg(w_.form.Memo1->Text().left(80), w_.form.Connection2.Database, database));
        }
        if (stoppedAt < 0) {
            ++stopsTooLate_;
            note(QStringLiteral("stop: the statement ended before the stop was due"));
            return true;
        }
        ++stops_;
        const QString box = w_.boxes.texts.isEmpty() ? QString() : w_.boxes.texts.back();
        const auto known = std::find_if(kStopBoxes.begin(), kStopBoxes.end(), [&](const QString& text) { return box.contains(text); });
        ++stopOutcomes_[ways[way] + QStringLiteral(": ")
                        + (box.isEmpty() ? QStringLiteral("(no box)") : known == kStopBoxes.end() ? QStringLiteral("(other)") : *known)];
        note(QStringLiteral("stop: returned %1 ms after the stop").arg(returnedAt - stoppedAt));
        if (returnedAt - stoppedAt > 10000)
            return failed(QStringLiteral("the window returned %1 s after the stop").arg(double(returnedAt - stoppedAt) / 1000));
        if (w_.boxes.texts.size() != 1 || known == kStopBoxes.end())
            return failed(QStringLiteral("a stop ended with the boxes \"%1\"").arg(w_.boxes.texts.join(QStringLiteral("\", \""))));
        if (HandlersHeld() || strip->isVisible() || QApplication::overrideCursor())
            return failed(QStringLiteral("after a stop the window still looks busy"));
        return true;
    }

    // Input aimed at the window while it waits: keys into the editor, a press on a table or a
    // database, or one of the buttons.
    void dropStray(int stray, int row, QPushButton* button)
    {
        switch (stray) {
        case 1: QTest::keyClicks(w_.form.Memo1, QStringLiteral("xyz")); break;
        case 2: clickCell(w_.form.table_list, 1, std::clamp(w_.form.table_list->RowCount() - 1, 0, row)); break;
        case 3: clickCell(w_.form.db_list, 1, std::clamp(w_.form.db_list->RowCount() - 1, 0, row)); break;
        default: press(button); break;
        }
    }

    // The grid must show the browsed table's rows exactly as the server has them.
    bool checkBrowse()
    {
        const QString database = w_.form.Connection2.Database;
        if (w_.form.Memo1->Text() != BrowseStatement(browsedTable_) || !database.startsWith(QStringLiteral("soak")))
            return true; // the browse did not take effect, or showed a table that changes by itself
        const QString table = TableReference(database) + u'.' + TableReference(browsedTable_);
        const QStringList counted = oracle(QStringLiteral("select count(*) from ") + table);
        if (counted.isEmpty())
            return true; // gone meanwhile (a drop by another action)
        const int rows = counted.front().toInt();
        TDBAdvGrid* grid = w_.form.dbgrid;
        const int shown = grid->Cells(1, 1).isEmpty() && grid->RowCount() == 2 && rows == 0 ? 0 : grid->RowCount() - 1;
        if (shown != rows)
            return failed(QStringLiteral("%1 shows %2 rows, the server has %3").arg(table).arg(shown).arg(rows));
        const int idCol = column(grid, QStringLiteral("id")), txtCol = column(grid, QStringLiteral("txt"));
        if (rows > 0 && idCol > 0 && txtCol > 0) {
            const int samples = std::min(rows, 5);
            for (int i = 0; i < samples; ++i) {
                const int row = 1 + int(below(std::size_t(rows)));
                const QString id = grid->Cells(idCol, row);
                const QStringList expected =
                    oracle(QStringLiteral("select hex(txt) from %1 where id = %2").arg(table, id));
                const QString got = QString::fromLatin1(grid->Cells(txtCol, row).toUtf8().toHex().toUpper());
                if (expected.size() != 1 || expected.front() != got)
                    return failed(QStringLiteral("%1 row %2 (id %3): txt %4, the server has %5")
                                      .arg(table).arg(row).arg(id, got, expected.join(u',')));
            }
        }
        ++checkedBrowses_;
        if (rows < 100)
            memory_.push_back(allocatedBytes());
        return true;
    }

    static int column(const TDBAdvGrid* grid, const QString& name)
    {
        for (int col = 1; col < grid->ColCount(); ++col)
            if (grid->Cells(col, 0) == name)
                return col;
        return -1;
    }

    // The server's own answer through the command-line client, which shares no code with the
    // program: each row's first field.
    QStringList oracle(const QString& sql)
    {
        QProcess client;
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + options_.data + QStringLiteral("/sock"),
                      QStringLiteral("-uroot"), QStringLiteral("-p") + test_server::password(),
                      QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--batch"),
                      QStringLiteral("--skip-column-names"), QStringLiteral("-e"), sql});
        client.waitForFinished(30000);
        QStringList lines = QString::fromUtf8(client.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.section(u'\t', 0, 0);
        return lines;
    }

    int finish()
    {
        // Memory stays flat: the median of the last quarter of the samples against the second.
        const std::size_t n = memory_.size();
        double early = 0, late = 0;
        if (n >= 8) {
            early = median({memory_.begin() + long(n / 4), memory_.begin() + long(n / 2)});
            late = median({memory_.begin() + long(3 * n / 4), memory_.end()});
        }
        for (const auto& [kind, bytes] : growth_)
            std::printf("growth %s %.0f\n", qPrintable(kind), bytes);
        for (const auto& [box, count] : stopOutcomes_)
            std::printf("stop by %s: %d\n", qPrintable(box), count);
        std::printf("soak: seed %llu, %lld actions, %d server kills, %d sessions killed, %d stops (%d with input "
                    "dropped; %d more statements ended before their stop), %d boxes, %d browses checked; allocated at small tables: %.1f MB (2nd quarter) -> "
                    "%.1f MB (last quarter), %zu samples\n",
                    static_cast<unsigned long long>(options_.seed), action_ - 1, kills_, sessionKills_, stops_,
                    straysDropped_, stopsTooLate_, boxes_, checkedBrowses_, early / 1e6, late / 1e6, n);
        if (n >= 8 && late > early * 1.1) {
            QString samples;
            for (const double bytes : memory_)
                samples += QString::number(bytes / 1e6, 'f', 1) + u' ';
            note(QStringLiteral("memory samples (MB): ") + samples);
            return failed(QStringLiteral("memory grew from %1 to %2 bytes").arg(early).arg(late)) ? 0 : 1;
        }
        return 0;
    }

    bool failed(const QString& why)
    {
        failure_ = why;
        QString report = QStringLiteral("soak: FAILED at action %1 (seed %2): %3\nlast actions:\n")
                             .arg(action_).arg(options_.seed).arg(why);
        for (const QString& line : history_)
            report += line + u'\n';
        report += QStringLiteral("replay: scripts/soak --seed %1 --replay\n").arg(options_.seed);
        std::fputs(report.toUtf8().constData(), stderr);
        if (!options_.log.isEmpty()) {
            QFile log(options_.log);
            if (log.open(QIODevice::WriteOnly))
                log.write(report.toUtf8() + QByteArray("actions ") + QByteArray::number(action_) + '\n');
        }
        return false;
    }

    void note(const QString& what)
    {
        history_.push_back(QStringLiteral("%1: %2").arg(action_).arg(what));
        if (history_.size() > 50)
            history_.pop_front();
    }

    // Replaced whole, as a paste over the selected text would: typed key by key, a line edit keeps
    // every keystroke in an undo history that nothing clears, which a long run would report as
    // growth of the window (about 1.3 MB in three minutes of this soak's edits).
    void setField(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->setText(text);
    }

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(random_() % n); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    std::size_t pick(std::initializer_list<int> weights)
    {
        const int total = std::accumulate(weights.begin(), weights.end(), 0);
        int at = int(below(std::size_t(total)));
        std::size_t i = 0;
        for (const int weight : weights) {
            if (at < weight)
                return i;
            at -= weight;
            ++i;
        }
        return 0;
    }
    Qt::KeyboardModifiers modifiers()
    {
        const Qt::KeyboardModifier all[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
        return all[pick({6, 2, 1, 1})];
    }

    const Options options_;
    std::mt19937_64 random_;
    Window w_;
    long long action_ = 0;
    // Drawn from the seed like every other choice, so that a replay meets them at the same actions.
    std::int64_t nextKill_ = 200 + std::int64_t(below(400));
    std::int64_t restartAt_ = -1;
    std::int64_t nextSessionKill_ = 50 + std::int64_t(below(200));
    std::int64_t nextStop_ = 100 + std::int64_t(below(300));
    QString failure_;
    bool serverUp_ = true;
    bool pendingBrowse_ = false;
    QString browsedTable_;
    int kills_ = 0, sessionKills_ = 0, stops_ = 0, stopsTooLate_ = 0, straysDropped_ = 0, boxes_ = 0, checkedBrowses_ = 0;
    std::map<QString, int> stopOutcomes_;
    std::vector<double> memory_;
    std::deque<QString> history_;
    const bool traceGrowth_ = std::getenv("SOAK_GROWTH") != nullptr;
    std::map<QString, double> growth_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The style keeps a pixmap of every header and button size it drew, up to its cache's limit
    // (10 MB by default): a cache filling up, not growth. A small limit lets it fill within the
    // warm-up, so that what the memory check sees after it is the window's own.
    QPixmapCache::setCacheLimit(1024);
    Options options;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == u"--server")
            options.server = value;
        else if (name == u"--data")
            options.data = value;
        else if (name == u"--throwaway")
            options.throwaway = value;
        else if (name == u"--seed")
            options.seed = value.toULongLong();
        else if (name == u"--minutes")
            options.minutes = value.toDouble();
        else if (name == u"--actions")
            options.actions = value.toLongLong();
        else if (name == u"--log")
            options.log = value;
    }
    if (options.server.isEmpty() || options.data.isEmpty() || options.throwaway.isEmpty()) {
        std::fprintf(stderr, "usage: sql_soak --server ADDR --data DIR --throwaway SCRIPT --seed S --minutes M\n");
        return 2;
    }
    Soak soak(options);
    const int status = soak.run();
    if (std::getenv("SOAK_GROWTH"))
        std::_Exit(status); // what is still held shows as unfreed to a heap profiler
    return status;
}
