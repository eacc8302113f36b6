/*
 * Runs an expression in the engine and condenses what came back into a row answer, and turns such
 * an answer into a log message. Evaluate sorts out time limit, error and value in that order, and
 * asks ToBoolean only about a value that was returned normally.
 */
#include "script/ScriptSite.h"

#include "model/core/StringTable.h"
#include "script/ScriptEngine.h"

#include <QStringList>

#include <chrono>
#include <cmath>

std::string CScriptSite::FormatError(const std::string& description, const std::string& sourceLine, int column)
{
    if (description.empty())
        return LoadStringText(IDS_SCRIPT_UNDEFINED_ERROR);
    std::string message = std::string(LoadStringText(IDS_SCRIPT_PARSE_ERROR)) + description;
    if (!sourceLine.empty()) {
        std::string line = sourceLine;
        // The sign is tested before the cast, since -1 would become a huge index. A column equal
        // to the length is allowed and appends the mark: "a+b" with column 2 gives "a+^^^b".
        if (column >= 0 && static_cast<std::size_t>(column) <= line.size())
            line.insert(static_cast<std::size_t>(column), "^^^");
        message += " [" + line + "]";
    }
    return message;
}

std::string CScriptSite::FormatError(const scriptwire::RowFrame& row)
{
    if (row.outcome == scriptwire::Outcome::NotBoolean)
        return LoadStringText(IDS_SCRIPT_UNDEFINED_ERROR);
    return FormatError(row.error, row.sourceLine);
}

// Leaves result untouched when it returns false, as for null, objects and other text. " 0.0 " is
// trimmed, read as a number and gives false.
bool CScriptSite::ToBoolean(const QJSValue& value, bool& result)
{
    if (value.isBool()) {
        result = value.toBool();
        return true;
    }
    if (value.isNumber()) {
        result = value.toNumber() != 0.0;
        return true;
    }
    if (value.isUndefined()) {
        result = false;
        return true;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("#TRUE#"), Qt::CaseInsensitive) == 0) {
            result = true;
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("#FALSE#"), Qt::CaseInsensitive) == 0) {
            result = false;
            return true;
        }
        bool number = false;
        const double v = text.toDouble(&number); // C locale
        if (number) {
            result = v != 0.0;
            return true;
        }
    }
    return false;
}

scriptwire::RowFrame CScriptSite::Evaluate(ScriptEngine& engine, const QString& expression, unsigned limitMs)
{
    scriptwire::RowFrame row;
    const ScriptEngine::Result r = engine.Evaluate(expression, std::chrono::milliseconds(limitMs));
    // Must come first: an interrupted result is also not ok and would otherwise be reported as a
    // script error.
    if (r.interrupted) {
        row.outcome = scriptwire::Outcome::TimeLimit;
        return row;
    }
    if (r.thrown || !r.ok) {
        row.outcome = scriptwire::Outcome::ScriptError;
        row.error = (r.error.isEmpty() ? r.value.toString() : r.error).toStdString();
        // An Error object knows its own line; for a plain thrown value such as throw 1 the line of
        // the stack trace is used.
        int line = r.value.isError() ? r.value.property(QStringLiteral("lineNumber")).toInt() : 0;
        if (line <= 0)
            line = r.line;
        if (line > 0) {
            const QStringList lines = expression.split(QLatin1Char('\n'));
            row.line = line;
            if (line <= lines.size())
                row.sourceLine = lines[line - 1].toStdString();
        }
        return row;
    }
    bool outcome = false;
    if (!ToBoolean(r.value, outcome)) {
        row.outcome = scriptwire::Outcome::NotBoolean;
        return row;
    }
    row.outcome = outcome ? scriptwire::Outcome::True : scriptwire::Outcome::False;
    return row;
}
