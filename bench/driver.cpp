/*
 * Drives the whole benchmark. It makes the test tables through an Admin session and starts each
 * contender as a child process: this same program in contender mode, the mariadb client, or a
 * start probe. It then collects the figures the child prints and reports medians, paired ratios
 * and verdicts on standard output. runAll runs the main comparison in rounds, turning the
 * contenders' order each round, then the optional TLS, relay and ten-million-row parts, all
 * reading one BenchOptions held by reference. Failures are thrown as std::runtime_error and caught
 * once in runAll, which turns them into exit status 1, while RunBenchmark sets the offscreen
 * display and runtime folder around it all.
 */
#include "driver.h"

#include <mysql.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "process.h"
#include "relay_counters.h"

namespace {

constexpr const char* kDatabase = "bench";
constexpr const char* kBigTable = "big";
constexpr const char* kHugeTable = "big10m";
constexpr const char* kSmallTable = "small";
// The row counts the tables are made with; checkRows holds every contender's rows figure to them.
constexpr long long kBigRows = 1000000;
constexpr long long kHugeRows = 10000000;
constexpr long long kSmallRows = 20;

// The targets of the performance issue.
constexpr double kMaxPressToBareLoop = 0.6;
// Memory the window holds for the result, over the values' text bytes, must stay at or under 1.0.
constexpr double kMaxHeldToText = 1.0;
// The worst frame allowed for any jump in hugePart, 16 ms.
constexpr double kMaxJumpSeconds = 0.016;
// At most 200 ms from the program's start to its first frame.
constexpr double kMaxStartSeconds = 0.2;
// Of the long-work issue: the press with its calls on a thread of their own, the window waiting,
// within 5 % of the press with the calls blocking the window, as they ran before.
constexpr double kMaxPressToBlocking = 1.05;
// Of the remote-servers issue: a small press at most the command-line client's time plus a tenth;
// on a capped link, the big press within a tenth of its bytes' time on the wire.
constexpr double kMaxSmallPressToClient = 1.1;
// The big press may take at most 1.1 times its downloaded bytes' time on a capped link.
constexpr double kMaxBigPressToWire = 1.1;
// The network stand-in listens here and relays to the benchmark's server; a second one relays to
// the server that offers TLS.
constexpr const char* kRelayAddress = "127.0.0.62";
constexpr const char* kTlsRelayAddress = "127.0.0.64";

// Eight columns of the usual types, about 135 bytes of values a row in text form, a tenth of the
// TEXT values NULL; made by the sequence engine from the row number alone, so the same every run.
std::string tableStatements(const std::string& name, long long rows)
{
    // Three statements in one string, so the session needs CLIENT_MULTI_STATEMENTS. seq_1_to_N is
    // the sequence engine's table of the numbers 1 to N, giving one row per seq value. The drop
    // that comes first makes a rerun start from nothing.
    return "drop table if exists " + name + ";"
        "create table " + name + " ("
        " id int not null primary key, name varchar(40) not null, qty int not null,"
        " price decimal(10,2) not null, created datetime not null, note text,"
        " flag tinyint(1) not null, ratio double not null);"
        "insert into " + name + " select seq,"
        " concat('item ', left(md5(seq), 4 + seq % 29)),"
        " seq * 7919 % 100000,"
        " seq * 104729 % 10000000 / 100,"
        " timestamp'2000-01-01 00:00:00' + interval (seq * 3631 % 700000000) second,"
        " if(seq % 10 = 0, null, left(concat(md5(seq), md5(seq + 1), md5(seq + 2)), 30 + seq % 64)),"
        " seq % 2,"
        " seq / 7e0"
        " from seq_1_to_" + std::to_string(rows);
}

// Root's own session for making the tables.
class Admin {
public:
    // Logs in without a default database, with multiple statements allowed so that exec can send a
    // whole tableStatements string; a failed login throws.
    Admin(const BenchOptions& options) : mysql_(mysql_init(nullptr))
    {
        if (!mysql_real_connect(mysql_, options.host.c_str(), "root", options.password.c_str(), nullptr, 3306,
                                nullptr, CLIENT_MULTI_STATEMENTS))
            fail("login");
    }
    ~Admin() { mysql_close(mysql_); }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    void exec(const std::string& sql)
    {
        if (mysql_real_query(mysql_, sql.c_str(), static_cast<unsigned long>(sql.size())) != 0)
            fail(sql);
        // Every result of a multi-statement query must be read off before the session takes
        // another query. mysql_next_result gives 0 while more results follow, -1 at the end and
        // above 0 on an error, which the errno check after the loop then catches.
        for (int next = 0; next == 0; next = mysql_next_result(mysql_)) {
            if (MYSQL_RES* rows = mysql_store_result(mysql_))
                mysql_free_result(rows);
        }
        if (mysql_errno(mysql_) != 0)
            fail(sql);
    }
    // The server's version text, printed in the machine line at the start.
    std::string serverVersion() const { return mysql_get_server_info(mysql_); }

private:
    // The statement is cut to 200 characters in the message, since an insert built by
    // tableStatements runs long; runAll catches the throw and returns 1.
    [[noreturn]] void fail(const std::string& what)
    {
        throw std::runtime_error(what.substr(0, 200) + ": " + mysql_error(mysql_));
    }

    MYSQL* mysql_;
};

std::string grouped(double value)
{
    // Rounds to a whole number, then puts a comma before each group of three digits counted from
    // the right: 1234567.4 gives "1,234,567". The sign check keeps "-123" from becoming "-,123".
    const std::string digits = std::to_string(static_cast<long long>(value + 0.5));
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            out += ',';
        out += digits[i];
    }
    return out;
}

// Memory as /proc reports it (kB of 1024 bytes) in MB of 10^6 bytes, the unit of the values' bytes.
double megabytes(double kb) { return kb * 1024 / 1e6; }

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

std::string machine()
{
    // If the file can't be read or has no "model name" line, the label stays "unknown CPU";
    // otherwise it is the text after ": " on the first such line.
    std::string model = "unknown CPU";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    utsname system{};
    uname(&system);
    char text[256];
    // Cores are the online processors. Memory is physical pages times page size over 2^30, e.g.
    // 4,194,304 pages of 4,096 bytes give 16.0 GiB.
    std::snprintf(text, sizeof text, "%s, %ld cores, %.1f GiB, Linux %s", model.c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                  double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE)) / (1 << 30), system.release);
    return text;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    // A missing or unreadable file leaves all three at 0.
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

// Starts the measured child processes. It keeps only a reference to the options, so the
// BenchOptions must outlive it.
class Benchmark {
public:
    explicit Benchmark(const BenchOptions& options) : options_(options) {}

    // One run of a contender that measures itself in a process of its own.
    Figures runContender(const std::string& contender, const std::string& table,
                         const std::vector<std::string>& extra = {}) const
    {
        return runContenderOn(options_.host, contender, table, extra);
    }
    Figures runContenderOn(const std::string& host, const std::string& contender, const std::string& table,
                           const std::vector<std::string>& extra) const
    {
        // The child is this same program, options_.self, in contender mode, given host, password,
        // database and table; extra flags such as "--small small" follow.
        std::vector<std::string> argv = {options_.self, "--contender", contender, "--host", host,
                                         "--password", options_.password, "--database", kDatabase, "--table", table};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return measured([&] {
            const Finished run = Run(argv);
            // A failed child throws instead of being skipped, so one failure ends the whole
            // benchmark.
            if (!run.succeeded())
                throw std::runtime_error("contender " + contender + " on " + table + " failed");
            return ParseFigures(run.output);
        });
    }

    // The command-line client, timed and weighed from outside; an empty statement logs in and out.
    Figures runClient(const std::string& statement, const std::string& host = {},
                      const std::vector<std::string>& extra = {}) const
    {
        return measured([&] {
            // --quick keeps the client from storing the whole result before printing, and --batch
            // prints plain tab-separated rows. An empty host falls back to the main server.
            std::vector<std::string> argv = {"mariadb", "--no-defaults", "--host=" + (host.empty() ? options_.host : host),
                                             "--port=3306", "--user=root", "--password=" + options_.password,
                                             "--database=" + std::string(kDatabase), "--quick", "--batch",
                                             "--execute=" + statement};
            argv.insert(argv.end(), extra.begin(), extra.end());
            const Finished run = Run(argv, true);
            if (!run.succeeded())
                throw std::runtime_error("mariadb --execute=\"" + statement + "\" failed");
            // The client doesn't measure itself, so its cpu is rusage user plus system time: 1 s
            // 400,000 µs and 0 s 250,000 µs give 1.65 s. peak_kb is ru_maxrss, in kilobytes on
            // Linux.
            const rusage& u = run.usage;
            return Figures{{"seconds", run.seconds},
                           {"cpu", double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
                                       + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6},
                           {"peak_kb", double(u.ru_maxrss)}};
        });
    }

    // The program from its start to its window's first frame.
    Figures runStart() const
    {
        // The probe prints a painted figure; seconds is that less the moment the run started, so
        // both must be on one clock. A failed probe or a missing painted figure throws.
        const Finished run = Run({options_.startProbe});
        const Figures reported = ParseFigures(run.output);
        if (!run.succeeded() || !reported.count("painted"))
            throw std::runtime_error(options_.startProbe + " failed");
        return Figures{{"seconds", reported.at("painted") - run.started}};
    }

private:
    // Adds the server's CPU time over the run.
    Figures measured(const std::function<Figures()>& run) const
    {
        // With no server pid (0) the server_cpu figure is left out. Otherwise it is the server's
        // CPU seconds between just before and just after the run.
        const double serverBefore = options_.serverPid ? CpuSecondsOf(options_.serverPid) : 0;
        Figures figures = run();
        if (options_.serverPid)
            figures["server_cpu"] = CpuSecondsOf(options_.serverPid) - serverBefore;
        return figures;
    }

    const BenchOptions& options_;
};

// A measured item: its label, how to run it once, and its figures for each round in round order,
// which pairedRatio relies on.
struct Contender {
    std::string label;
    std::function<Figures()> run;
    std::vector<Figures> runs;

    // Runs lacking the figure are skipped, so a figure reported in a single run, such as
    // values_seconds, gives a list of one.
    std::vector<double> values(const std::string& figure) const
    {
        std::vector<double> values;
        for (const Figures& f : runs)
            if (f.count(figure))
                values.push_back(f.at(figure));
        return values;
    }
    double median(const std::string& figure) const { return Median(values(figure)); }
    double least(const std::string& figure) const
    {
        // An empty list gives 0 here and in most rather than an error.
        const std::vector<double> v = values(figure);
        return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
    }
    double most(const std::string& figure) const
    {
        const std::vector<double> v = values(figure);
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    }
};

// The median over the rounds of a's time over b's (less `offset`): the two ran in the same round,
// close in time, so under much the same load.
double pairedRatio(const Contender& a, const Contender& b, double offset = 0)
{
    std::vector<double> ratios;
    // Only rounds that both have are paired. A press of 0.50 s beside a client's 1.20 s with
    // offset 0.20 gives 0.50 / 1.00 = 0.50 for that round; a run without seconds throws from at.
    for (std::size_t r = 0; r < std::min(a.runs.size(), b.runs.size()); ++r)
        ratios.push_back(a.runs[r].at("seconds") / (b.runs[r].at("seconds") - offset));
    return Median(ratios);
}

void checkRows(const Figures& figures, long long rows, const std::string& who)
{
    // Only runs that report rows are checked, so the start probe's figures pass; a mismatch throws
    // with both counts grouped.
    if (figures.count("rows") && static_cast<long long>(figures.at("rows")) != rows)
        throw std::runtime_error(who + " read " + grouped(figures.at("rows")) + " rows, not " + grouped(double(rows)));
}

void printRow(const std::string& label, double seconds, double least, double most, double rows, double cpu,
              double serverCpu, double peakMb, double heldMb)
{
    // A negative heldMb leaves the held column blank.
    char held[32] = "";
    if (heldMb >= 0)
        std::snprintf(held, sizeof held, "%.1f", heldMb);
    // rows/s is rows over the median seconds: 1,000,000 rows in 0.800 s print as 1,250,000.
    std::printf("%-36s %7.3f (%5.3f-%5.3f) %11s %8.2f %8.2f %9.1f %9s\n", label.c_str(), seconds, least, most,
                grouped(rows / seconds).c_str(), cpu, serverCpu, peakMb, held);
}

void hugePart(const Benchmark& bench, Admin& admin)
{
    std::printf("\nTen million rows (the same columns, table \"%s\")\n", kHugeTable);
    std::fflush(stdout);
    const double start = MonotonicSeconds();
    // Making the ten-million-row table is timed and printed, but belongs to no contender's
    // figures.
    admin.exec(tableStatements(kHugeTable, kHugeRows));
    std::printf("  table made in %.0f s\n", MonotonicSeconds() - start);
    const Figures bare = bench.runContender("bare-loop", kHugeTable);
    checkRows(bare, kHugeRows, "the bare loop");
    // The press runs once here with --jumps, beside a single bare loop, so these numbers come from
    // single runs rather than medians.
    const Figures press = bench.runContender("press", kHugeTable, {"--jumps"});
    checkRows(press, kHugeRows, "the press");
    const double text = bare.at("text_bytes");
    std::printf("  values in text form: %s bytes (%.1f a row)\n", grouped(text).c_str(), text / double(kHugeRows));
    std::printf("  bare Connector/C text loop %.2f s; press on the table list until painted %.2f s (%.2f of it)\n",
                bare.at("seconds"), press.at("seconds"), press.at("seconds") / bare.at("seconds"));
    std::printf("  memory held for the result by the window: %.0f MB (%.2f of the values' text), peak %.0f MB\n",
                megabytes(press.at("held_kb")), press.at("held_kb") * 1024 / text, megabytes(press.at("peak_kb")));
    std::printf("Target 3: a jump in the ten-million-row result, until its frame is painted (median, worst):\n");
    bool met = true;
    for (const auto& [key, label] : std::vector<std::pair<std::string, std::string>>{
             {"end", "scroll bar to the end"}, {"middle", "scroll bar to the middle"}, {"ctrl_end", "Ctrl+End"}}) {
        const double mid = press.at("jump_" + key + "_median"), worst = press.at("jump_" + key + "_max");
        // Target 3 is met only if the worst time of every jump kind is under kMaxJumpSeconds.
        met = met && worst < kMaxJumpSeconds;
        std::printf("  %-26s %6.2f ms  %6.2f ms\n", label.c_str(), mid * 1e3, worst * 1e3);
    }
    std::printf("  last row on screen after Ctrl+End: %s; under %.0f ms every time: %s\n",
                grouped(press.at("last_row_shown")).c_str(), kMaxJumpSeconds * 1e3, verdict(met));
}

// --- over the network stand-in ----------------------------------------------------------------

struct Link {
    const char* label;
    double delayMs; // each way
    double mbit;    // 0: no cap
};

// What one action cost: its time, round trips, and bytes each way.
struct Cost {
    std::vector<double> seconds;
    double trips = 0, up = 0, down = 0;
    // Each call appends a time but replaces trips and bytes. The seconds median covers every
    // round, while the traffic printed is that of the last call.
    void add(double s, double t, double u, double d)
    {
        seconds.push_back(s);
        trips = t;
        up = u;
        down = d;
    }
    double median() const { return Median(seconds); }
};

void printCost(const char* action, const Cost& program, const char* clientLabel, const Cost& client)
{
    // KB are bytes over 1000; the client side shows no KB up.
    std::printf("  %-34s %8.3f %4.0f %9.1f %10.1f | %-26s %8.3f %4.0f %10.1f\n", action, program.median(), program.trips,
                program.up / 1e3, program.down / 1e3, clientLabel, client.median(), client.trips, client.down / 1e3);
}

void networkPart(const Benchmark& bench, const BenchOptions& options)
{
    // Counter files are named after this process's id, with "-tls" for the second relay; both are
    // unlinked at the end.
    const std::string stats = "/tmp/sql-relay-" + std::to_string(getpid());
    const std::string tlsStats = stats + "-tls";
    // delayMs applies in each direction, so 10 gives the 20 ms round trip; the last link caps the
    // rate at 100 Mbit/s with no delay.
    const Link links[] = {{"relay without delay", 0, 0}, {"20 ms round trip", 10, 0}, {"100 ms round trip", 50, 0},
                          {"100 Mbit/s, no delay", 0, 100}};
    std::printf("\nOver a network stand-in (sql_relay on %s, in front of the server): medians of %d rounds;\n"
                "trips are replies of the server to the client, KB are 1000 bytes. The mariadb client's\n"
                "statement times are less its own start and login (its run with no statement); its select of\n"
                "the small table is the tenth of a run of ten.\n",
                kRelayAddress, options.networkRounds);
    for (const Link& link : links) {
        char delay[32], mbit[32];
        std::snprintf(delay, sizeof delay, "%g", link.delayMs);
        std::snprintf(mbit, sizeof mbit, "%g", link.mbit);
        // Each link gets its own relay, with the delay and cap passed as text; a TLS relay is
        // added only when a TLS host is set.
        const Background relay({options.relay, "--listen", kRelayAddress, "--upstream", options.host, "--stats", stats,
                                "--delay-ms", delay, "--mbit", mbit});
        std::optional<Background> tlsRelay;
        if (!options.tlsHost.empty())
            tlsRelay.emplace(std::vector<std::string>{options.relay, "--listen", kTlsRelayAddress, "--upstream",
                                                      options.tlsHost, "--stats", tlsStats, "--delay-ms", delay, "--mbit", mbit});
        // Counts traffic around one run as the difference of the relay counters before and after.
        // It reads stats unless another counter file is given.
        const auto overRelay = [&](const std::function<Figures()>& run, const std::string& counters = {}) {
            const std::string& file = counters.empty() ? stats : counters;
            const RelayReading before = ReadRelay(file);
            Figures figures = run();
            const RelayReading after = ReadRelay(file);
            figures["trips"] = after.roundTrips - before.roundTrips;
            figures["up"] = after.bytesUp - before.bytesUp;
            figures["down"] = after.bytesDown - before.bytesDown;
            return figures;
        };
        const char* steps[] = {"login", "connect", "pick", "small", "big", "typed"};
        std::map<std::string, Cost> program;
        std::map<std::string, Cost> client; // by statement; "" logs in alone
        // The small select runs this many times in one client run: a single one is shorter than
        // the jitter of the client's start and exit, which its time is the difference of.
        constexpr int kSmallRepeats = 10;
        std::string smallSelects;
        for (int i = 0; i < kSmallRepeats; ++i)
            smallSelects += std::string("select * from ") + kSmallTable + ";";
        const std::pair<std::string, std::string> statements[] = {
            {"login", ""}, {"databases", "show databases"}, {"tables", "show tables"},
            {"small", smallSelects}, {"big", std::string("select * from ") + kBigTable}};
        double rows = 0;
        for (int round = 0; round < options.networkRounds; ++round) {
            // One remote contender run per round yields all six steps, and the window's row count
            // must equal kBigRows.
            const Figures f = bench.runContenderOn(kRelayAddress, "remote", kBigTable, {"--small", kSmallTable, "--relay-stats", stats});
            checkRows(f, kBigRows, "the window over the relay");
            rows = f.at("rows");
            for (const char* step : steps) {
                const std::string s = step;
                program[s].add(f.at(s + "_seconds"), f.at(s + "_trips"), f.at(s + "_up"), f.at(s + "_down"));
            }
            for (const auto& [name, statement] : statements) {
                // Each client statement is its own client run with its traffic counted around it.
                // The login entry's empty statement only logs in and out.
                const Figures c = overRelay([&] { return bench.runClient(statement, kRelayAddress); });
                client[name].add(c.at("seconds"), c.at("trips"), c.at("up"), c.at("down"));
            }
            if (tlsRelay) {
                // The program's login is the median of a series; its traffic is shared out over it.
                const Figures p = overRelay([&] { return bench.runContenderOn(kTlsRelayAddress, "login", kBigTable, {}); },
                                            tlsStats);
                // The login contender reports the median of its series and the number of logins,
                // so dividing the series' traffic by that count gives one login's share.
                const double n = p.at("logins");
                program["login_tls"].add(p.at("seconds"), p.at("trips") / n, p.at("up") / n, p.at("down") / n);
                const Figures c = overRelay([&] { return bench.runClient("", kTlsRelayAddress, {"--ssl"}); }, tlsStats);
                client["login_tls"].add(c.at("seconds"), c.at("trips"), c.at("up"), c.at("down"));
            }
        }
        // The client's statement alone: its run less the run that only logs in, in time and traffic,
        // shared out over the times it ran.
        const Cost& login = client["login"];
        // The client's cost for a statement alone. A small run of 0.35 s, a login median of 0.30 s
        // and 10 repeats give (0.35 - 0.30) / 10 = 0.005 s per select; trips and bytes are reduced
        // the same way.
        const auto statementAlone = [&](const std::string& name, int times) {
            Cost alone = client[name];
            for (double& s : alone.seconds)
                s = (s - login.median()) / times;
            alone.trips = (alone.trips - login.trips) / times;
            alone.up = (alone.up - login.up) / times;
            alone.down = (alone.down - login.down) / times;
            return alone;
        };
        std::printf("\n%s\n  %-34s %8s %4s %9s %10s | %-26s %8s %4s %10s\n", link.label, "program", "seconds", "trips",
                    "KB up", "KB down", "mariadb client", "seconds", "trips", "KB down");
        printCost("login", program["login"], "log in and out", login);
        if (tlsRelay)
            printCost("login with TLS", program["login_tls"], "log in and out, --ssl", client["login_tls"]);
        printCost("connect, database list painted", program["connect"], "show databases, with login", client["databases"]);
        printCost("database pick, table list painted", program["pick"], "show tables, with login", client["tables"]);
        const Cost smallClient = statementAlone("small", kSmallRepeats), bigClient = statementAlone("big", 1);
        printCost("press on 20 rows, painted", program["small"], "select * from small", smallClient);
        printCost("press on 1M rows, painted", program["big"], "select * from big", bigClient);
        printCost("typed select of 1M rows, F5", program["typed"], "select * from big", bigClient);
        // Bytes per row are each step's last-round bytes down over the rows the window reported.
        std::printf("  bytes a row: binary protocol (press) %.1f, text protocol (typed) %.1f, mariadb client %.1f\n",
                    program["big"].down / rows, program["typed"].down / rows, bigClient.down / rows);
        // The small-press target is checked only on links with a delay.
        if (link.delayMs > 0) {
            const double ratio = program["small"].median() / smallClient.median();
            std::printf("  Target: press on 20 rows / mariadb's statement %.2f (at most %.1f: %s)\n", ratio,
                        kMaxSmallPressToClient, verdict(ratio <= kMaxSmallPressToClient));
        }
        if (link.mbit > 0) {
            // The bytes' time on the capped link: 150,000,000 bytes down at 100 Mbit/s take 150e6
            // * 8 / 1e8 = 12 s, and the press may take at most 1.1 times that.
            const double wire = program["big"].down * 8 / (link.mbit * 1e6);
            const double ratio = program["big"].median() / wire;
            std::printf("  Target: press on 1M rows / its %.1f MB on the wire (%.2f s) %.2f (at most %.1f: %s); "
                        "/ mariadb's %.2f (below 1: %s)\n",
                        program["big"].down / 1e6, wire, ratio, kMaxBigPressToWire, verdict(ratio <= kMaxBigPressToWire),
                        program["big"].median() / bigClient.median(), verdict(program["big"].median() < bigClient.median()));
        }
        std::fflush(stdout);
    }
    unlink(stats.c_str());
    unlink(tlsStats.c_str());
}

// The same login and press against a server that offers TLS, beside the plain server.
void tlsPart(const BenchOptions& options)
{
    // A copy of the options whose host is the TLS server, used only by Admin. The Benchmark keeps
    // the original options and is given each host per contender.
    BenchOptions tls = options;
    tls.host = options.tlsHost;
    std::printf("\nTLS (a second server, the same but offering TLS with a self-signed certificate)\n");
    std::fflush(stdout);
    Admin admin(tls); // the bare library's session stays plain: only the program asks for TLS
    admin.exec(std::string("create database if not exists ") + kDatabase + "; use " + kDatabase);
    admin.exec(tableStatements(kBigTable, kBigRows));
    const Benchmark bench(options);
    const auto on = [&](const std::string& host, const char* contender) {
        // The returned lambda copies host and contender but refers to bench, which lives until
        // tlsPart returns.
        return [&bench, host, contender] { return bench.runContenderOn(host, contender, kBigTable, {}); };
    };
    std::vector<Contender> contenders = {
        {"login, plain", on(options.host, "login"), {}},
        {"login, TLS", on(tls.host, "login"), {}},
        {"press on the table list, plain", on(options.host, "press"), {}},
        {"press on the table list, TLS", on(tls.host, "press"), {}},
    };
    // Indexes into contenders; they must follow the order of the list above.
    enum { kLoginPlain, kLoginTls, kPressPlain, kPressTls };
    contenders[kPressTls].run(); // brings the table into the second server's memory
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            // The starting contender turns each round: in round 1 the order is login TLS, press
            // plain, press TLS, login plain.
            Contender& c = contenders[(i + std::size_t(round)) % contenders.size()];
            c.runs.push_back(c.run());
        }
    }
    std::printf("  one login over loopback (median of 25 in a row, median over %d rounds): plain %.2f ms, TLS %.2f ms\n",
                options.rounds, contenders[kLoginPlain].median("seconds") * 1e3,
                contenders[kLoginTls].median("seconds") * 1e3);
    std::printf("  press on the %s-row table until painted: plain %.3f s (%.3f-%.3f), TLS %.3f s (%.3f-%.3f);\n"
                "  TLS / plain %.3f (median of the rounds' ratios)\n",
                grouped(double(kBigRows)).c_str(), contenders[kPressPlain].median("seconds"),
                contenders[kPressPlain].least("seconds"), contenders[kPressPlain].most("seconds"),
                contenders[kPressTls].median("seconds"), contenders[kPressTls].least("seconds"),
                contenders[kPressTls].most("seconds"), pairedRatio(contenders[kPressTls], contenders[kPressPlain]));
    std::fflush(stdout);
}

int runAll(const BenchOptions& options)
{
    // Any exception from Admin, a contender or a later part ends up here and gives status 1;
    // Admin's fail throws instead of exiting.
    try {
        Admin admin(options);
        const Benchmark bench(options);
        std::printf("Machine: %s; MariaDB %s over loopback\n", machine().c_str(), admin.serverVersion().c_str());
        std::printf("Load average at the start: %s\n", loadAverage().c_str());
        std::fflush(stdout);
        admin.exec(std::string("create database if not exists ") + kDatabase + "; use " + kDatabase);
        admin.exec(tableStatements(kSmallTable, kSmallRows));
        const double made = MonotonicSeconds();
        admin.exec(tableStatements(kBigTable, kBigRows));
        std::printf("Table \"%s\" (%s rows) made in %.1f s\n", kBigTable, grouped(double(kBigRows)).c_str(),
                    MonotonicSeconds() - made);
        // A first read brings the table into the server's buffer pool and counts its bytes.
        const Figures warm = bench.runContender("bare-loop", kBigTable);
        // The row check guards the table before the rounds begin; text_bytes then scales the
        // memory figures and targets.
        checkRows(warm, kBigRows, "the bare loop");
        const double text = warm.at("text_bytes");

        // Only the first qt-model run gets --read-values. std::exchange returns the old false once
        // and true after that, so values_seconds comes from that single run.
        bool modelValuesRead = false;
        std::vector<Contender> contenders = {
            {"bare Connector/C text loop", [&] { return bench.runContender("bare-loop", kBigTable); }, {}},
            {"bare Connector/C binary loop", [&] { return bench.runContender("binary-loop", kBigTable); }, {}},
            {"mariadb --quick --batch", [&] { return bench.runClient(std::string("select * from ") + kBigTable); }, {}},
            {"QSqlQueryModel, QMYSQL",
             [&] {
                 // Reading every value takes long: once is enough to show what it costs.
                 return bench.runContender("qt-model", kBigTable,
                                           std::exchange(modelValuesRead, true) ? std::vector<std::string>{}
                                                                                : std::vector<std::string>{"--read-values"});
             },
             {}},
            {"TMyQuery::Open", [&] { return bench.runContender("open", kBigTable); }, {}},
            {"press on the table list, painted", [&] { return bench.runContender("press", kBigTable, {"--small", kSmallTable}); }, {}},
            {"press, calls blocking (as before)",
             [&] { return bench.runContender("press", kBigTable, {"--small", kSmallTable, "--blocking"}); },
             {}},
            {"mariadb, select 1", [&] { return bench.runClient("select 1"); }, {}},
            {"program start to first frame", [&] { return bench.runStart(); }, {}},
        };
        // Indexes into contenders; they must follow the order of the list above.
        enum { kBare, kBinary, kClient, kModel, kOpen, kPress, kPressBlocking, kClientIdle, kStart };
        std::printf("%d rounds, the contenders taking turns (the order turning each round):", options.rounds);
        std::fflush(stdout);
        for (int round = 0; round < options.rounds; ++round) {
            std::vector<std::size_t> order;
            // Rotation: round 2 starts with contender 2, the client, and ends with contender 1,
            // the binary loop.
            for (std::size_t i = 0; i < contenders.size(); ++i)
                order.push_back((i + std::size_t(round)) % contenders.size());
            // The two presses run back to back, each of them first in every other round, so that
            // a change of load meets both alike.
            if (round % 2 == 1)
                std::iter_swap(std::find(order.begin(), order.end(), std::size_t(kPress)),
                               std::find(order.begin(), order.end(), std::size_t(kPressBlocking)));
            for (const std::size_t i : order) {
                Contender& c = contenders[i];
                c.runs.push_back(c.run());
                // Each contender's rows must equal kBigRows where reported; the client and the
                // start probe report none.
                checkRows(c.runs.back(), kBigRows, c.label);
            }
            std::printf(" %d", round + 1);
            std::fflush(stdout);
        }
        std::printf("\nLoad average at the end: %s\n\n", loadAverage().c_str());

        std::printf("SELECT * of %s rows x 8 columns (INT key, VARCHAR(40), INT, DECIMAL(10,2), DATETIME,\n"
                    "TEXT 10%% NULL, TINYINT(1), DOUBLE): %s bytes of values in text form, %.1f a row.\n"
                    "Medians of %d rounds, each contender in a process of its own; memory over the process's\n"
                    "own before the step (the mariadb client: over the same client running \"select 1\").\n\n",
                    grouped(double(kBigRows)).c_str(), grouped(text).c_str(), text / double(kBigRows), options.rounds);
        std::printf("%-36s %7s %13s %11s %8s %8s %9s %9s\n", "contender", "seconds", "(min-max)", "rows/s",
                    "cli CPU", "srv CPU", "peak MB", "held MB");
        // The "select 1" client run is the client's fixed cost. Its median seconds, CPU and peak
        // are taken off the client's row, so 1.300 s less 0.050 s shows 1.250 s.
        const double idleSeconds = contenders[kClientIdle].median("seconds");
        const double idleKb = contenders[kClientIdle].median("peak_kb");
        for (int i : {kBare, kBinary, kClient, kModel, kOpen, kPress, kPressBlocking}) {
            const Contender& c = contenders[std::size_t(i)];
            const double off = i == kClient ? idleSeconds : 0;
            const double offKb = i == kClient ? idleKb : 0;
            // Held memory is printed only for Open and the two presses; -1 leaves the column
            // blank.
            printRow(c.label, c.median("seconds") - off, c.least("seconds") - off, c.most("seconds") - off,
                     double(kBigRows), c.median("cpu") - (i == kClient ? contenders[kClientIdle].median("cpu") : 0),
                     c.median("server_cpu"), megabytes(c.median("peak_kb") - offKb),
                     i == kOpen || i == kPress || i == kPressBlocking ? megabytes(c.median("held_kb")) : -1);
        }
        std::printf("\nThe mariadb client's times are less its own start and login (\"select 1\": %.3f s).\n",
                    idleSeconds);
        std::printf("QSqlQueryModel holds the rows as the client library stored them; reading every value once\n"
                    "through the model afterwards (a QVariant each) takes another %.2f s.\n\n",
                    contenders[kModel].median("values_seconds"));

        // Each ratio pairs the two runs of one round. toClient takes the idle client's median
        // seconds off the client's time in every round.
        const double toBare = pairedRatio(contenders[kPress], contenders[kBare]);
        const double toClient = pairedRatio(contenders[kPress], contenders[kClient], idleSeconds);
        const double fromModel = pairedRatio(contenders[kModel], contenders[kPress]);
        const double held = contenders[kPress].median("held_kb") * 1024;
        std::printf("Ratios of the times of one round, median over the rounds:\n");
        std::printf("Target 1: press / bare text loop %.2f (at most %.1f: %s); press / mariadb --quick %.2f (below 1: %s)\n"
                    "Compared: QSqlQueryModel / press %.1f with the rows held, %.1f with every value read once as a\n"
                    "          QVariant; the protocols' own: bare binary loop / bare text loop %.2f\n",
                    toBare, kMaxPressToBareLoop, verdict(toBare <= kMaxPressToBareLoop), toClient, verdict(toClient < 1),
                    fromModel,
                    (contenders[kModel].median("seconds") + contenders[kModel].median("values_seconds"))
                        / contenders[kPress].median("seconds"),
                    pairedRatio(contenders[kBinary], contenders[kBare]));
        std::printf("Target 2: memory the window holds for the result / its values' text %.2f (at most %.1f: %s);\n"
                    "          TMyQuery::Open alone %.2f; the press's peak %.2f\n",
                    held / text, kMaxHeldToText, verdict(held / text <= kMaxHeldToText),
                    contenders[kOpen].median("held_kb") * 1024 / text, contenders[kPress].median("peak_kb") * 1024 / text);
        // Target 4 compares the median start time; the worst start is printed but not judged.
        const double startSeconds = contenders[kStart].median("seconds");
        std::printf("Target 4: program start to the window's first frame %.0f ms (worst %.0f; at most %.0f: %s);\n"
                    "          press on a %lld-row table until painted %.1f ms (worst %.1f)\n",
                    startSeconds * 1e3, contenders[kStart].most("seconds") * 1e3, kMaxStartSeconds * 1e3,
                    verdict(startSeconds <= kMaxStartSeconds), kSmallRows,
                    contenders[kPress].median("small_seconds") * 1e3, contenders[kPress].most("small_seconds") * 1e3);
        // Above 1 means the press with the window waiting was slower than with calls blocking; up
        // to 1.05 is allowed.
        const double toBlocking = pairedRatio(contenders[kPress], contenders[kPressBlocking]);
        std::printf("Waiting: press / the same with its calls blocking the window (as before) %.3f (at most %.2f: %s);\n"
                    "         the %lld-row press %.1f ms, blocking %.1f ms\n",
                    toBlocking, kMaxPressToBlocking, verdict(toBlocking <= kMaxPressToBlocking), kSmallRows,
                    contenders[kPress].median("small_seconds") * 1e3,
                    contenders[kPressBlocking].median("small_seconds") * 1e3);
        std::fflush(stdout);

        // The TLS part makes the TLS server's table, which the network part reads too.
        if (!options.tlsHost.empty())
            tlsPart(options);
        if (options.network)
            networkPart(bench, options);
        // A quick run skips the ten-million-row part.
        if (!options.quick)
            hugePart(bench, admin);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\nsql_bench: %s\n", error.what());
        return 1;
    }
}

} // namespace

int RunBenchmark(const BenchOptions& options)
{
    // Every window of the benchmark is drawn offscreen, with a runtime folder of its own when the
    // session has none (Qt warns without one).
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // mkdtemp replaces the X's with a unique name and creates the folder. It is tried only when
    // XDG_RUNTIME_DIR is unset, and only a folder made here is removed afterwards.
    char runtimeDir[] = "/tmp/sql-bench-XXXXXX";
    const bool ownRuntimeDir = !std::getenv("XDG_RUNTIME_DIR") && mkdtemp(runtimeDir);
    if (ownRuntimeDir)
        setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    // The environment is set before runAll starts any contender.
    const int status = runAll(options);
    // rmdir removes the folder only if it is empty.
    if (ownRuntimeDir)
        rmdir(runtimeDir);
    return status;
}
