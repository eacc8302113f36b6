#pragma once
// The rows of a table's printed and saved sections as lines of their cells
// as the CSV file writes them, to compare with what the table shows.

#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualTable.h"
#include "views/framework/tables/ViewBaseTextual.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabletest {

// A cell as a CSV field: one that holds a comma, a double quote, a CR or an
// LF enclosed in double quotes, its own double quotes doubled.
inline std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The sections of a CSV text (CR LF lines: a title, an empty line, the
// headings, the rows), each its rows' lines. A title is the line an empty
// line follows.
inline std::vector<std::vector<std::string>> CsvSectionRows(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    std::vector<std::vector<std::string>> sections;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 < lines.size() && lines[i + 1].empty()) {
            sections.emplace_back();
            i += 2; // the empty line and the headings
            continue;
        }
        if (!sections.empty())
            sections.back().push_back(lines[i]);
    }
    return sections;
}

// The sections of a printable table, each its rows as CSV lines.
inline std::vector<std::vector<std::string>> PrintedSectionRows(const TextualTable& table)
{
    std::vector<std::vector<std::string>> sections;
    for (const TextualTableSection& section : table.Sections()) {
        std::vector<std::string>& rows = sections.emplace_back();
        for (uint32_t r = 0; r < section.GetRowCount(); ++r) {
            std::string line;
            for (uint32_t c = 0; c < section.GetColumnCount(); ++c)
                line += (c ? "," : "") + CsvField(section.GetCell(r, c));
            rows.push_back(line);
        }
    }
    return sections;
}

// Each row the view's table shows as the CSV line of its cells, the
// columns in the order shown.
inline std::vector<std::string> ShownCsvLines(ViewBaseTextual& view)
{
    std::vector<std::string> lines;
    TextualTableModel& model = view.List()->Model();
    const std::vector<int> columns = view.List()->ColumnOrder();
    for (int row = 0; row < model.rowCount(); ++row) {
        std::string line;
        for (size_t c = 0; c < columns.size(); ++c)
            line += (c ? "," : "") + CsvField(model.data(model.index(row, columns[c])).toString().toStdString());
        lines.push_back(line);
    }
    return lines;
}

// The view's CSV file (Save Active View) and its printable table (Print
// Active View), each section against the lines of its tab's own table.
inline void ExpectSavedAndPrintedAs(ViewBaseTextual& view, const std::vector<std::vector<std::string>>& tabs)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.csv"));
    ASSERT_TRUE(view.StartSaveTableCsv(path));
    view.WaitForTableJob();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(CsvSectionRows(file.readAll().toStdString()), tabs) << "the file";
    TextualTable table;
    ASSERT_TRUE(view.BuildPrintableTable(view.TakePrintSnapshot(), table));
    EXPECT_EQ(PrintedSectionRows(table), tabs) << "the print";
}

} // namespace tabletest
