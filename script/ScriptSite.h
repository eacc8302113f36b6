#pragma once
// The host side of the script engine: turns an expression's outcome into the
// search's row answer, and an engine error into the warning of the message
// log. The evaluator fills the row answer; the search page reports it.

#include "script/ScriptFrames.h"

#include <QJSValue>
#include <QString>

#include <string>

class ScriptEngine;

class CScriptSite {
public:
    // The log line of an error: 61587 without a description; else 61586 and
    // the description, then " [" + the source line + "]" when there is one,
    // with "^^^" at the column when the engine gave one (>= 0).
    static std::string FormatError(const std::string& description, const std::string& sourceLine, int column = -1);
    // The same for a row answer (the engine gives lines, no columns).
    static std::string FormatError(const scriptwire::RowFrame& row);

    // Evaluates the expression once and converts its value: booleans as they
    // are, numbers true unless 0 (NaN too), undefined false, a text that
    // reads as a number or as true/false converted; anything else is
    // NotBoolean. Engine errors carry the description, the line and its text.
    static scriptwire::RowFrame Evaluate(ScriptEngine& engine, const QString& expression, unsigned limitMs);
    // The value conversion alone; false when the value has no boolean.
    static bool ToBoolean(const QJSValue& value, bool& result);
};
