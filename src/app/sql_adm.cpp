// The window's handlers: each one user action, run to its end; an error ends it at the failing
// step and reaches the error box through the application's guard.
#include "sql_adm.h"

#include <QLineEdit>

#include "db_adv_grid.h"
#include "memo.h"
#include "skeletons.h"
#include "table_ref.h"
#include "word_list.h"

void TForm1::Button2Click()
{
    Connection.Disconnect();
    TakeLoginFields(Connection);
    Connection.Connect();
    Query3.Open();
    Memo1->Clear();
    Memo1->LinesAdd(hostname->text() + QStringLiteral("에 정상적으로 접속되었습니다."));
}

void TForm1::db_listClickCell(int, int)
{
    const QString picked = db_list->CurrentCellText();
    Connection2.Disconnect();
    TakeLoginFields(Connection2);
    Connection2.Database = picked;
    Connection2.Connect();
    Query2.Close();
    Query2.Open();
}

void TForm1::table_listClickCell(int, int)
{
    BrowseSelectedTable();
}

void TForm1::Button1Click()
{
    const WordList words(Memo1->Text());
    Query.Close();
    Query.SQL.clear();
    Query.SQL.append(Memo1->Text());
    Query.Execute();
    // A create shows the created table and lists it; then, like every run but a select's, the run
    // ends on the table selected in the table list, whose rows and statement replace the created
    // table's. That last step is the window's rule for every non-select run, so it holds here too.
    if (words[0] == u"create") {
        // The created table as typed, back-quotes and all.
        const QString created = QStringLiteral("select * from ") + words[2];
        OpenQuery(created);
        Memo1->SetText(created);
        Query2.Close();
        Query2.Open();
    }
    if (words[0] == u"drop") {
        Query.Close();
        Query2.Close();
        Query2.Open();
    }
    if (words[0] != u"select")
        BrowseSelectedTable();
}

void TForm1::Button3Click()
{
    Memo1->Clear();
    Memo1->setFocus();
}

void TForm1::Button4Click()
{
    Memo1->Clear();
    for (const QString& line : SelectSkeleton(table_list->CurrentCellText()))
        Memo1->LinesAdd(line);
}

void TForm1::Button5Click()
{
    Memo1->Clear();
    QStringList headers;
    for (int col = 1; col < dbgrid->ColCount(); ++col)
        headers << dbgrid->Cells(col, 0);
    for (const QString& line : InsertSkeleton(table_list->CurrentCellText(), headers))
        Memo1->LinesAdd(line);
}

void TForm1::Button6Click()
{
    Memo1->Clear();
    const QString key = dbgrid->Cells(1, 0);
    const QString value = dbgrid->Cells(1, dbgrid->Row());
    const auto literal = dbgrid->CellLiteral(1, dbgrid->Row());
    for (const QString& line : DeleteSkeleton(table_list->CurrentCellText(), key, value, literal))
        Memo1->LinesAdd(line);
}

void TForm1::FormKeyDown(QObject*, int Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F5)
        Button1Click();
}

void TForm1::TakeLoginFields(TMyConnection& connection)
{
    connection.Server = hostname->text();
    connection.Password = password->text();
    connection.Username = username->text();
    connection.Port = 3306;
}

void TForm1::BrowseSelectedTable()
{
    OpenQuery(BrowseStatement(table_list->CurrentCellText()));
    Memo1->SetText(BrowseStatement(table_list->CurrentCellText()));
}

void TForm1::OpenQuery(const QString& statement)
{
    Query.Close();
    Query.SQL.clear();
    Query.SQL.append(statement);
    Query.Open();
}
