/*
 * Reads comma-separated text in one pass, character by character, into a header and records. The
 * endCell and endRecord helpers move finished cells and rows on, while two flags track quoting.
 * The output is cleared at the start and filled only at the end, so a failed parse leaves it
 * empty. Row widths are not compared with the header.
 */
#include "framework/ui_data/VSheetDataCsv.h"

namespace framework {

bool VCsvTable::Parse(std::string_view text, VCsvTable& out, std::string* error) {
    out = VCsvTable();
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first header cell.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;
    std::vector<std::string> record;
    std::string cell;
    bool quoted = false;      // inside a quoted cell
    bool wasQuoted = false;   // the current cell was quoted (only a separator may follow)
    int line = 1;
    // Stays at the line where the record began, while line also advances inside quoted cells that
    // span several lines.
    int recordLine = 1;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    auto endCell = [&] {
        record.push_back(std::move(cell));
        cell.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endCell();
        // A line with nothing on it is no record.
        if (!(record.size() == 1 && record[0].empty())) {
            records.push_back(std::move(record));
            lines.push_back(recordLine);
        }
        record.clear();
    };

    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote character, so "a""b" in quotes reads as
                // a"b; a single one closes the cell.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                // Line breaks inside a cell are kept as a single line feed.
                continue;
            } else {
                if (c == '\n') ++line;
                cell += c;
            }
            continue;
        }
        if (c == ',') {
            endCell();
        } else if (c == '\n' || c == '\r') {
            // Skips the line feed of a CR LF pair so that it counts as one line break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRecord();
            ++line;
            recordLine = line;
        } else if (wasQuoted) {
            return fail("text after the closing quote of a cell");
        } else if (c == '"') {
            if (!cell.empty()) return fail("a quote inside an unquoted cell");
            quoted = true;
        } else {
            cell += c;
        }
    }
    if (quoted) return fail("a quoted cell is not closed");
    // Ends a last row that has no line break after it.
    if (!cell.empty() || !record.empty() || wasQuoted) endRecord();

    if (records.empty()) {
        if (error) *error = "no header row";
        return false;
    }
    out.header = std::move(records.front());
    out.records.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
    // Runs parallel to out.records; both skip the first entry, the header.
    out.recordLines.assign(lines.begin() + 1, lines.end());
    return true;
}

}  // namespace framework
