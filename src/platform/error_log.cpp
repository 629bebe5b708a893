/*
 * Turns each failure into one time-stamped line and hands it to the hooks a platform supplies to
 * FolderErrorLog. record reads the local time and builds the line with error_log_line. It writes
 * the line to standard error first, then makes the folder and appends the line to location(); a
 * failed append is reported on standard error and not thrown. location and file_beside both join
 * folder() and the separator, so the log and the files kept beside it share one folder.
 */
#include "platform/error_log.h"

#include <charconv>

namespace vqd {

namespace {

// `value` in at least `width` digits, zeros in front.
void append_number(std::string& out, int value, std::size_t width) {
    // Sixteen characters hold any int in decimal, sign included.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::size_t n = static_cast<std::size_t>(end - digits);
    // Zeros are added only when the number is shorter; one wider than `width`, such as year 12345,
    // is kept whole.
    if (n < width) out.append(width - n, '0');
    out.append(digits, n);
}

}  // namespace

std::string error_log_line(const std::string& message, const std::tm& local, std::string_view line_end) {
    std::string line;
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 is written "01".
    append_number(line, local.tm_year + 1900, 4);
    line += '-';
    append_number(line, local.tm_mon + 1, 2);
    line += '-';
    append_number(line, local.tm_mday, 2);
    line += ' ';
    append_number(line, local.tm_hour, 2);
    line += ':';
    append_number(line, local.tm_min, 2);
    line += ':';
    append_number(line, local.tm_sec, 2);
    line += ' ';
    // A CR LF pair inside the message becomes two blanks.
    for (char c : message) line += c == '\n' || c == '\r' ? ' ' : c;
    return line += line_end;
}

std::string FolderErrorLog::location() const {
    return folder() + std::string(separator_) + executable_.name() + "-errors.log";
}

std::string FolderErrorLog::file_beside(const std::string& name) {
    const std::string own = folder();
    make_folder(own);  // nothing may have been logged yet
    return own + std::string(separator_) + name;
}

void FolderErrorLog::record(const std::string& message) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // When localtime gives null, `local` stays all zero and the stamp reads "1900-01-00 00:00:00".
    if (const std::tm* t = std::localtime(&now)) local = *t;  // one thread: the shared result is safe
    const std::string line = error_log_line(message, local, line_end_);
    // Standard error comes before the file, so the line shows even when the folder or the append
    // fails.
    to_standard_error(line);
    make_folder(folder());  // already there after the first failure
    const std::string path = location();
    const std::string reason = append(path, line);
    if (!reason.empty())
        to_standard_error("(the error log " + path + " cannot be written: " + reason + ")" + std::string(line_end_));
}

}  // namespace vqd
