#include "memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextCursor>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TMemo::LinesAdd(const QString& line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // A last line that holds text has no line break yet (a block's length counts its separator).
    if (document()->lastBlock().length() > 1)
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(line + u'\n');
}

namespace {

// The document separates its lines with U+2029. Qt's toPlainText() would also turn a no-break
// space into a blank and a line separator into a line feed, changing a literal that holds them.
QString withLineFeeds(QString raw) { return raw.replace(QChar::ParagraphSeparator, u'\n'); }

} // namespace

QString TMemo::Text() const { return withLineFeeds(document()->toRawText()); }

QMimeData* TMemo::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(withLineFeeds(textCursor().selection().toRawText()));
    return data;
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Qt would insert a line separator (U+2028), which the server reads as no line break at all.
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent enter(event->type(), event->key(), Qt::NoModifier, event->text(), event->isAutoRepeat(),
                        event->count());
        QPlainTextEdit::keyPressEvent(&enter);
        event->setAccepted(enter.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
