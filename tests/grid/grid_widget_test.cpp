// The grid as a person meets it: its shapes before, during and after a result, the mouse and
// keyboard rules of the current cell and the cell-click event, the row indicator, and a result
// of a million rows.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "bound_grid.h"

namespace {

// A person's mouse on a widget of a shown window: events go through the window system's path, so
// that a double click arrives as Qt really delivers it (press, release, double click, release).
QPoint inWindow(QWidget* widget, QPoint pos) { return widget->mapTo(widget->window(), pos); }

// Press and release both go to the top-level window's handle, so the target must sit in a window
// that is already shown (see showGrid); the point is given in the widget's own coordinates.
void click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(widget->window()->windowHandle(), button, mods, inWindow(widget, pos));
}

// Grid rows and columns count from 1, with row 0 the header and column 0 the indicator, so 1 is
// taken off each to reach the model index. For example, cellCenter(grid, 2, 2) is model index (1,
// 1), the cell that clicks() makes current. The result is in viewport coordinates.
QPoint cellCenter(const TDBAdvGrid& grid, int row, int col)
{
    return grid.visualRect(grid.model()->index(row - 1, col - 1)).center();
}

// Column col of the grid is header section col - 1. The point is that section's left edge plus
// half its width, and half the header's height, in the header viewport's coordinates.
QPoint headerCenter(const TDBAdvGrid& grid, int col)
{
    const QHeaderView* header = grid.horizontalHeader();
    return {header->sectionViewportPosition(col - 1) + header->sectionSize(col - 1) / 2, header->height() / 2};
}

// This mirrors headerCenter on the vertical header. Grid row `row` is section row - 1, and the
// point is in the indicator viewport's coordinates.
QPoint indicatorCenter(const TDBAdvGrid& grid, int row)
{
    const QHeaderView* header = grid.verticalHeader();
    return {header->width() / 2, header->sectionViewportPosition(row - 1) + header->sectionSize(row - 1) / 2};
}

// The fixed 400 x 300 size leaves room below the three 22-pixel rows for the BelowRows click, 44
// pixels under row 3. A failed exposure wait is recorded by QVERIFY, but it returns only from this
// helper, not from the calling test.
void showGrid(TDBAdvGrid& grid)
{
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

// What is wrong with the indicator column's picture, if anything, when it should show the triangle
// on grid row `row` only (0: nowhere).
QString triangleProblem(const TDBAdvGrid& grid, int row)
{
    // Only the indicator column's viewport is grabbed. A pixel counts as black when its RGB bits
    // are all zero, whatever its alpha.
    QWidget* column = grid.verticalHeader()->viewport();
    const QImage image = column->grab().toImage();
    QList<QPoint> black;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0)
                black << QPoint(x, y);
    // With no current row, any black pixel at all is a problem.
    if (row == 0)
        return black.isEmpty() ? QString() : QStringLiteral("black pixels while it should show none");
    // The triangle's box starts 3 pixels in and 1 pixel below the top of the row's section. For
    // example, with 22-pixel rows and no scrolling, row 2 gives origin (3, 23) and the box x 3 to
    // 8, y 23 to 33.
    const QPoint origin(3, grid.verticalHeader()->sectionViewportPosition(row - 1) + 1);
    // (0,0) and (0,10) are the ends of the upright left edge, (5,5) is the point facing right, and
    // (2,5) lies inside.
    for (const QPoint corner : {QPoint(0, 0), QPoint(0, 10), QPoint(5, 5), QPoint(2, 5)})
        if (!black.contains(origin + corner))
            return QStringLiteral("(%1,%2) of the triangle is not black").arg(corner.x()).arg(corner.y());
    // (4,1) lies above the slope from (0,0) to (5,5), whose height at x 4 is 4, so it must stay
    // unpainted.
    if (black.contains(origin + QPoint(4, 1)))
        return QStringLiteral("black outside the triangle's edge");
    // Any black pixel outside the 6 x 11 box, such as a second triangle on another row, fails.
    for (const QPoint p : black)
        if (!QRect(origin, QSize(6, 11)).contains(p))
            return QStringLiteral("black pixel at (%1,%2), away from row %3").arg(p.x()).arg(p.y()).arg(row);
    return {};
}

// Keys presses Down then Right on the grid, and Drag presses, moves and releases across cells.
enum class Action { Click, ShiftClick, CtrlClick, RightClick, DoubleClick, Drag, Keys };
// BelowRows is the empty viewport area under the last data row, and Corner is the button where the
// two headers meet.
enum class Where { Cell, Header, Indicator, Corner, BelowRows };

struct ClickCase {
    const char* name;
    Action action;
    Where where;
    // Uses grid coordinates: 0 stands for the header row or the indicator column.
    int row, col;             // the cell, header column or indicator row pressed
    QList<QPoint> fired;      // OnClickCell's (ARow, ACol), in order
    // The current cell expected after the action, in grid coordinates.
    int currentRow, currentCol;
    // The expected count of selected model indexes.
    int selectedCells;
};

// Every case starts on the 3 x 3 result with the current cell at row 2, column 2.
const ClickCase kClickCases[] = {
    {"data cell", Action::Click, Where::Cell, 3, 3, {{3, 3}}, 3, 3, 1},
    {"data cell with Ctrl", Action::CtrlClick, Where::Cell, 3, 1, {{3, 1}}, 3, 1, 1},
    {"data cell with Shift", Action::ShiftClick, Where::Cell, 3, 3, {{3, 3}}, 2, 2, 4},
    {"header", Action::Click, Where::Header, 0, 3, {{0, 3}}, 2, 2, 1},
    {"header with Shift", Action::ShiftClick, Where::Header, 0, 1, {{0, 1}}, 2, 2, 1},
    {"indicator", Action::Click, Where::Indicator, 3, 0, {{3, 0}}, 2, 2, 1},
    {"corner", Action::Click, Where::Corner, 0, 0, {{0, 0}}, 2, 2, 1},
    {"right button", Action::RightClick, Where::Cell, 3, 3, {}, 2, 2, 1},
    {"double click", Action::DoubleClick, Where::Cell, 3, 3, {{3, 3}}, 3, 3, 1},
    {"double click on the header", Action::DoubleClick, Where::Header, 0, 2, {{0, 2}}, 2, 2, 1},
    {"below the rows", Action::Click, Where::BelowRows, 0, 0, {}, 2, 2, 1},
    {"drag", Action::Drag, Where::Cell, 1, 1, {{1, 1}}, 1, 1, 6},
    {"keyboard", Action::Keys, Where::Cell, 0, 0, {}, 3, 3, 1},
};

} // namespace

// QTest::addColumn<GridDesign> and QFETCH(GridDesign, ...) need the type registered.
Q_DECLARE_METATYPE(GridDesign)

class GridWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void designShapes_data()
    {
        QTest::addColumn<GridDesign>("design");
        QTest::newRow("result grid") << kResultGrid;
        QTest::newRow("table list") << kTableList;
        QTest::newRow("database list") << kDatabaseList;
    }

    // Close and "do 1" run before any check, so the checks show that neither one left the design's
    // empty shape. ColCount counts the indicator column, so 2 means one data column.
    void designShapes()
    {
        QFETCH(GridDesign, design);
        BoundGrid bound(design);
        TDBAdvGrid& grid = bound.grid;
        showGrid(grid);
        // Closing a query that holds no result, or a statement without one, changes nothing.
        bound.query.Close();
        bound.query.SQL = QStringList{QStringLiteral("do 1")};
        bound.query.Execute();

        QCOMPARE(grid.ColCount(), 2);
        QCOMPARE(grid.RowCount(), design.designRows);
        QCOMPARE(grid.Cells(1, 0), design.header);
        QCOMPARE(grid.Cells(0, 0), QString());
        QCOMPARE(grid.Cells(1, 1), QString());
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(grid.Col(), 1);
        QCOMPARE(grid.CurrentCellText(), QString());

        // The indicator column is the vertical header, and columnWidth(0) is the first data
        // column.
        QCOMPARE(grid.verticalHeader()->width(), design.indicatorWidth);
        QCOMPARE(grid.columnWidth(0), design.dataColumnWidth);
        QCOMPARE(grid.horizontalHeader()->height(), 22);
        QCOMPARE(grid.rowHeight(0), 22);
        QCOMPARE(grid.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(grid.font().pixelSize(), 11);
        QVERIFY(grid.horizontalHeader()->font().bold());
        QCOMPARE(grid.horizontalScrollBar()->isVisible(), false);
        QCOMPARE(grid.verticalScrollBar()->isVisible(), false);
    }

    // RowCount includes the header row, so two data rows give 3. After the close, the header text
    // is blank rather than the design's, and an empty result still keeps one blank data row.
    void shapesThroughOpenAndClose()
    {
        BoundGrid list(kDatabaseList);
        TDBAdvGrid& grid = list.grid;
        list.open(QStringLiteral("select 'a' as name union all select 'b'"));
        QCOMPARE(grid.Cells(1, 0), QStringLiteral("DB명")); // until the first close
        QCOMPARE(grid.ColCount(), 2);
        QCOMPARE(grid.RowCount(), 3);
        QCOMPARE(grid.Cells(1, 2), QStringLiteral("b"));
        QCOMPARE(grid.CurrentCellText(), QStringLiteral("a"));
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(grid.Row(), 2);
        QCOMPARE(grid.CurrentCellText(), QStringLiteral("b"));

        list.query.Close();
        QCOMPARE(grid.ColCount(), 2);
        QCOMPARE(grid.RowCount(), 2);
        QCOMPARE(grid.Cells(1, 0), QString());
        QCOMPARE(grid.Cells(1, 1), QString());
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(grid.CurrentCellText(), QString());

        list.open(QStringLiteral("select 'c' as name, 'd' as other from dual where false"));
        QCOMPARE(grid.ColCount(), 3);
        QCOMPARE(grid.RowCount(), 2); // one blank data row
        QCOMPARE(grid.Cells(1, 0), QStringLiteral("name"));
        QCOMPARE(grid.Cells(2, 0), QStringLiteral("other"));
        QCOMPARE(grid.CurrentCellText(), QString());

        // The current cell is first moved down to row 2, so that the check after the next open
        // shows it goes back to (1, 1).
        list.open(QStringLiteral("select 'c' as name union all select 'e'"));
        QTest::keyClick(&grid, Qt::Key_Down);
        list.open(QStringLiteral("select 'f' as name union all select 'g'"));
        QCOMPARE(grid.Row(), 1); // whenever a result opens
        QCOMPARE(grid.Col(), 1);
        QCOMPARE(grid.CurrentCellText(), QStringLiteral("f"));

        // The result grid's design header is empty, so the field name takes its place at once,
        // with no close needed first.
        BoundGrid result(kResultGrid);
        result.open(QStringLiteral("select 1 as x"));
        QCOMPARE(result.grid.Cells(1, 0), QStringLiteral("x"));
    }

    // Whatever reads the grid while it lets go of a result (a view, an accessibility client) still
    // finds the rows there, in any order of closing, opening anew or the query going away.
    void rowsStayReadableWhileTheGridLetsGoOfThem()
    {
        BoundGrid bound(kResultGrid);
        TDBAdvGrid& grid = bound.grid;
        QStringList seen;
        // Each entry is what one model reset found in the first two data cells. The 100-character
        // rows show that whole values can still be read at the reset of the close.
        connect(grid.model(), &QAbstractItemModel::modelAboutToBeReset, this,
                [&] { seen << grid.Cells(1, 1) + grid.Cells(1, 2); });
        bound.open(QStringLiteral("select repeat('x', 100) as v union all select repeat('y', 100)"));
        bound.query.Close();
        bound.open(QStringLiteral("select 'a' as v union all select 'b'"));
        bound.open(QStringLiteral("select 'c' as v"));
        const QString xy = QString(100, u'x') + QString(100, u'y');
        QCOMPARE(seen, (QStringList{QString(), xy, QString(), QStringLiteral("ab"), QString()}));

        // The query's result is handed out as a shared pointer, so this copy keeps the rows alive
        // after Close.
        std::shared_ptr<const ResultSet> held = bound.query.Result();
        bound.query.Close();
        QCOMPARE(held->rowCount(), 1); // a share outlives the query's close
    }

    void accessibleTexts()
    {
        BoundGrid bound(kResultGrid);
        bound.open(QStringLiteral("select 'left' as name, 2 as n"));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&bound.grid);
        QVERIFY(table && table->tableInterface());
        // The accessible table counts only data columns, from 0, with no indicator, and takes its
        // column description from the field name.
        QCOMPARE(table->tableInterface()->columnCount(), 2);
        QCOMPARE(table->tableInterface()->columnDescription(0), QStringLiteral("name"));
        QCOMPARE(table->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("left"));
        QCOMPARE(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("2"));
    }

    void clicks_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kClickCases)); ++i)
            QTest::newRow(kClickCases[i].name) << i;
    }

    // The grid is built and shown once, on the first data row, and every later case reuses it.
    // Each case sets model (1, 1), which is grid (2, 2), with ClearAndSelect, so every case starts
    // with one cell selected.
    void clicks()
    {
        QFETCH(int, index);
        const ClickCase& c = kClickCases[index];
        if (!clickGrid) {
            clickGrid = std::make_unique<BoundGrid>(kResultGrid);
            clickGrid->open(QStringLiteral("select 1 a, 2 b, 3 c union all select 4, 5, 6 union all select 7, 8, 9"));
            showGrid(clickGrid->grid);
        }
        TDBAdvGrid& grid = clickGrid->grid;
        grid.selectionModel()->setCurrentIndex(grid.model()->index(1, 1), QItemSelectionModel::ClearAndSelect);
        QList<QPoint> fired;
        QList<QPoint> currentWhenFired;
        // The current cell is recorded at each firing, to check that the press had already moved
        // it when OnClickCell was emitted.
        const auto connection = connect(&grid, &TDBAdvGrid::OnClickCell, this, [&](int row, int col) {
            fired << QPoint(row, col);
            currentWhenFired << QPoint(grid.Row(), grid.Col());
        });

        QWidget* target = grid.viewport();
        QPoint pos = cellCenter(grid, c.row, c.col);
        switch (c.where) {
        case Where::Cell: break;
        case Where::Header: target = grid.horizontalHeader()->viewport(); pos = headerCenter(grid, c.col); break;
        case Where::Indicator: target = grid.verticalHeader()->viewport(); pos = indicatorCenter(grid, c.row); break;
        case Where::Corner:
            // The corner button is found as the grid's QAbstractButton child.
            target = grid.findChild<QAbstractButton*>();
            pos = target->rect().center();
            break;
        // 44 pixels is two 22-pixel rows below row 3's centre, which is empty space with no cell
        // under it.
        case Where::BelowRows: pos = cellCenter(grid, 3, 1) + QPoint(0, 44); break;
        }
        QWindow* window = grid.windowHandle();
        switch (c.action) {
        case Action::Click: click(target, pos); break;
        case Action::ShiftClick: click(target, pos, Qt::LeftButton, Qt::ShiftModifier); break;
        case Action::CtrlClick: click(target, pos, Qt::LeftButton, Qt::ControlModifier); break;
        case Action::RightClick: click(target, pos, Qt::RightButton); break;
        case Action::DoubleClick: QTest::mouseDClick(window, Qt::LeftButton, {}, inWindow(target, pos)); break;
        // The press is on (1,1) and the release on (3,2), so three rows by two columns give six
        // selected cells. Only the press fires an event, and the current cell stays at (1,1).
        case Action::Drag:
            QTest::mousePress(window, Qt::LeftButton, {}, inWindow(target, pos));
            QTest::mouseMove(window, inWindow(target, cellCenter(grid, 2, 2)));
            QTest::mouseMove(window, inWindow(target, cellCenter(grid, 3, 2)));
            QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(target, cellCenter(grid, 3, 2)));
            break;
        // Down moves from (2,2) to (3,2), then Right to (3,3), and no click event fires.
        case Action::Keys:
            QTest::keyClick(&grid, Qt::Key_Down);
            QTest::keyClick(&grid, Qt::Key_Right);
            break;
        }
        // The grid outlives this call, so the lambda, which refers to locals of this call, must be
        // detached before they go away.
        disconnect(connection);

        QCOMPARE(fired, c.fired);
        const QPoint current(c.currentRow, c.currentCol);
        QCOMPARE(QPoint(grid.Row(), grid.Col()), current);
        QCOMPARE(currentWhenFired, QList<QPoint>(c.fired.size(), current)); // the press did its work first
        // Shift-clicking (3,3) from (2,2) selects the 2 x 2 block, which is 4 cells, while the
        // current cell stays at (2,2).
        QCOMPARE(grid.selectionModel()->selectedIndexes().size(), c.selectedCells);
        // An open editor would show up as a child widget of the viewport.
        QVERIFY(!grid.viewport()->findChild<QWidget*>()); // no editor opened
    }

    void noColumnSizingOrSorting()
    {
        BoundGrid bound(kResultGrid);
        bound.open(QStringLiteral("select 2 as a, 'x' as b union all select 1, 'y'"));
        TDBAdvGrid& grid = bound.grid;
        showGrid(grid);
        const int width = grid.columnWidth(0);
        QWindow* window = grid.windowHandle();
        QWidget* header = grid.horizontalHeader()->viewport();
        // This point is one pixel left of column 2's section, which is the border between the
        // first two data columns, at y 11, half of the 22-pixel header.
        const QPoint edge(grid.horizontalHeader()->sectionViewportPosition(1) - 1, 11);
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(header, edge));
        QTest::mouseMove(window, inWindow(header, edge + QPoint(40, 0)));
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(header, edge + QPoint(40, 0)));
        QCOMPARE(grid.columnWidth(0), width);
        click(header, headerCenter(grid, 1));
        // The first data row still holds 2 after the header click, so the rows were not sorted.
        QCOMPARE(grid.Cells(1, 1), QStringLiteral("2"));
    }

    // The triangle follows the current row through an open, a key press and a click, and it goes
    // away on close.
    void indicatorTriangle()
    {
        BoundGrid bound(kTableList);
        TDBAdvGrid& grid = bound.grid;
        showGrid(grid);
        QCOMPARE(triangleProblem(grid, 0), QString()); // nothing before a result
        bound.open(QStringLiteral("select 'a' as t union all select 'b' union all select 'c'"));
        QCOMPARE(triangleProblem(grid, 1), QString());
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(triangleProblem(grid, 2), QString());
        click(grid.viewport(), cellCenter(grid, 3, 1));
        QCOMPARE(triangleProblem(grid, 3), QString());
        bound.query.Close();
        QCOMPARE(triangleProblem(grid, 0), QString());
    }

    void millionRows()
    {
        BoundGrid bound(kResultGrid);
        TDBAdvGrid& grid = bound.grid;
        showGrid(grid);
        // RowCount includes the header row, hence 1000001.
        bound.open(QStringLiteral("select seq from mysql.seq_1_to_1000000")); // the sequence engine
        QCOMPARE(grid.RowCount(), 1000001);
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        // Lets the scrolling that Ctrl+End started settle before the scroll bar and the cell's
        // position are read.
        QApplication::processEvents();
        QCOMPARE(grid.Row(), 1000000);
        QCOMPARE(grid.CurrentCellText(), QStringLiteral("1000000"));
        QCOMPARE(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
        QVERIFY(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
        QCOMPARE(triangleProblem(grid, 1000000), QString());
    }

private:
    // Shared by every data row of clicks() and created on the first one; it lives as long as the
    // test object.
    std::unique_ptr<BoundGrid> clickGrid;
};

// No locale is set here, unlike in display_text_test, so the widget shapes are checked under
// whatever locale the environment gives.
QTEST_MAIN(GridWidgetTest)
#include "grid_widget_test.moc"
