// What the window shows and sends is exactly the data: the editor's text as typed or pasted, a
// server message as it arrived, a cell's whole value for a screen reader and a copy.
#include <QAccessible>
#include <QClipboard>
#include <QLabel>

#include "window_driver.h"

namespace {

// What a screen reader is told about an object.
QString accessibleName(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("(not accessible)");
}

// Types text key by key, any character included (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What the label of every error box reads as it first shows, before anything answers the box.
struct ErrorLabels : QObject {
    ErrorLabels() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
            if (auto* label = watched->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                read << accessibleName(label);
        }
        return false;
    }
    QStringList read;
};

// A window on database fid1, with its editor emptied and focused.
struct FidelityWindow : Window {
    FidelityWindow()
    {
        open(QStringLiteral("fid1"));
        focusOn(form.Memo1);
        form.Memo1->Clear();
    }
    void paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier);
    }
    void runTyped() { QTest::keyClick(form.Memo1, Qt::Key_F5); }
};

} // namespace

class FidelityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test_server::exec(QStringLiteral(
            "drop database if exists fid1; create database fid1;"
            "create table fid1.memo (v text character set utf8mb4);"
            "insert into fid1.memo values (concat(repeat('a line of the memo, with 한글 in it\\n', 120), 'end'))"));
    }

    // The statement is the editor's text as it was put there, and so is a copy of it: a no-break
    // space stays one, a line separator stays one; only a pasted paragraph separator becomes a
    // line break.
    void editorSendsWhatWasPutThere_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");  // the editor's text
        QTest::addColumn<QString>("shown"); // the one cell of the result
        const QString nbsp = QStringLiteral("select 'a\u00A0b'");
        const QString separator = QStringLiteral("select 'c\u2028d'");
        QTest::newRow("no-break space") << nbsp << nbsp << QStringLiteral("a\u00A0b");
        QTest::newRow("line separator") << separator << separator << QStringLiteral("c\u2028d");
        QTest::newRow("paragraph separator") << QStringLiteral("select 1\u2029+ 1") << QStringLiteral("select 1\n+ 1")
                                             << QStringLiteral("2");
    }
    void editorSendsWhatWasPutThere()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        FidelityWindow w;
        w.paste(pasted);
        QCOMPARE(w.form.Memo1->Text(), text);
        // Copied out of the editor the same.
        QTest::keyClick(w.form.Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.form.Memo1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        w.runTyped();
        QCOMPARE(w.boxes.take(), QStringList());
        QCOMPARE(w.form.dbgrid->Cells(1, 1), shown);

        // Typed the same.
        w.form.Memo1->Clear();
        typeText(w.form.Memo1, text);
        QCOMPARE(w.form.Memo1->Text(), text);
    }

    // Shift+Enter makes an ordinary line break, so a statement split by it still runs.
    void shiftEnterBreaksTheLine()
    {
        FidelityWindow w;
        QTest::keyClicks(w.form.Memo1, QStringLiteral("select 1"));
        QTest::keyClick(w.form.Memo1, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(w.form.Memo1, QStringLiteral("+ 1"));
        QCOMPARE(w.form.Memo1->Text(), QStringLiteral("select 1\n+ 1"));
        QCOMPARE(w.form.Memo1->document()->blockCount(), 2);
        w.runTyped();
        QCOMPARE(w.boxes.take(), QStringList());
        QCOMPARE(w.form.dbgrid->Cells(1, 1), QStringLiteral("2"));
    }

    // A message that quotes something tag-like is shown as it came: tags, line breaks and all.
    void errorBoxShowsPlainText_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("quoted"); // a part of the server's message
        QTest::newRow("syntax error") << QStringLiteral("select <b>x</b>\nfrom <i>t</i>")
                                      << QStringLiteral("near '<b>x</b>\nfrom <i>t</i>' at line 1");
        QTest::newRow("table name") << QStringLiteral("select * from `<i>`")
                                    << QStringLiteral("Table 'fid1.<i>' doesn't exist");
    }
    void errorBoxShowsPlainText()
    {
        QFETCH(QString, statement);
        QFETCH(QString, quoted);
        FidelityWindow w;
        ErrorLabels labels;
        w.paste(statement);
        w.runTyped();
        const QStringList texts = w.boxes.take();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(quoted), qPrintable(texts[0]));
        QCOMPARE(labels.read, texts);
    }

    // Drawing cuts a long value to its first line and a few hundred bytes; a screen reader and a
    // copy get the whole of it.
    void cellGivesItsWholeValue()
    {
        FidelityWindow w;
        w.paste(QStringLiteral("select v from memo"));
        w.runTyped();
        const QString whole = test_server::value(QStringLiteral("select v from fid1.memo"));
        QVERIFY(whole.size() > 4000 && whole.count(u'\n') == 120);
        QCOMPARE(w.form.dbgrid->Cells(1, 1), whole);

        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.form.dbgrid);
        QVERIFY(grid && grid->tableInterface());
        QCOMPARE(grid->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), whole);

        clickCell(w.form.dbgrid, 1, 1);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w.form.dbgrid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);
    }
};

QTEST_MAIN(FidelityTest)
#include "fidelity_test.moc"
