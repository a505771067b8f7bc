/*
 * Builds the statement skeletons as lists of editor lines. The select skeleton is whatever
 * BrowseStatement gives for the table. The insert skeleton names each column header and pairs it
 * with an empty double-quoted value. The delete skeleton compares the key column with the key's
 * literal, or else with its shown text made into a double-quoted string by DoubleQuotedValue.
 */
#include "skeletons.h"

#include "table_ref.h"

namespace {

// Backslashes first, so that the doubling of quotes adds none to escape.
QString DoubleQuotedValue(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'"', QStringLiteral("\"\""));
    return u'"' + value + u'"';
}

} // namespace

QStringList SelectSkeleton(const QString& table)
{
    return {BrowseStatement(table)};
}

QStringList InsertSkeleton(const QString& table, const QStringList& columnHeaders)
{
    QStringList names;
    QStringList values;
    for (const QString& header : columnHeaders) {
        names.append(TableReference(header));
        // Each column gets the same empty string, so the value line always has as many entries as
        // the names line.
        values.append(QStringLiteral("\"\""));
    }
    return {QStringLiteral("insert into ") + TableReference(table),
            u'(' + names.join(u',') + QStringLiteral(") values "),
            u'(' + values.join(u',') + u')'};
}

QStringList DeleteSkeleton(const QString& table, const QString& keyColumn, const QString& keyValue,
                           const std::optional<QString>& keyLiteral)
{
    // A given literal is used exactly as written. Only when there is none is the shown key text
    // escaped and quoted.
    return {QStringLiteral("delete from ") + TableReference(table) + QStringLiteral(" where ")
            + TableReference(keyColumn) + QStringLiteral(" = ") + keyLiteral.value_or(DoubleQuotedValue(keyValue))};
}
