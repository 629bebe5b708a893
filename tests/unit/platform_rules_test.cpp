// The rules every platform's services share, where they are decided: how
// long a file a read takes, and the error log's file and lines.
#include "platform/error_log.h"
#include "platform/failure.h"
#include "platform/fake/fakes.h"
#include "platform/text_files.h"

#include <gtest/gtest.h>

namespace vqd {
namespace {

// The limit is quoted in the message, so kLogReadLimit is 32767 and the refused size is 32768.
TEST(ReadLimit, TheLongestReadPassesAndOneByteMoreIsRefusedInOneWording) {
    EXPECT_NO_THROW(check_read_limit("/n/DAZ-ER-GBC.LOG", kLogReadLimit, kLogReadLimit));
    try {
        check_read_limit("/n/DAZ-ER-GBC.LOG", kLogReadLimit + 1, kLogReadLimit);
        // Reached only when nothing was thrown.
        FAIL() << "a 32768-byte log was taken";
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "read file \"/n/DAZ-ER-GBC.LOG\": longer than 32767 bytes, more than one read can take");
    }
}

TEST(ErrorLogLine, StampsInDigitsAndKeepsEachFailureOnOneLine) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields give 2024-03-05.
    t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
    EXPECT_EQ(error_log_line("run command \"a\nb\": two lines", t, "\n"),
              "2024-03-05 07:08:09 run command \"a b\": two lines\n");
    // Each line-break character inside the message becomes a blank, so "\r\n" leaves two. The
    // given line end goes after the message.
    EXPECT_EQ(error_log_line("two\r\nlines", t, "\r\n"), "2024-03-05 07:08:09 two  lines\r\n");
}

// A platform that writes to memory, or refuses to write.
class MemoryErrorLog final : public FolderErrorLog {
public:
    // The separator "\\" and line end "\r\n" are the ones file_beside and record use below.
    explicit MemoryErrorLog(const ExecutableName& exe) : FolderErrorLog(exe, "\\", "\r\n") {}
    // While refusal is empty, writes succeed. Otherwise append returns it as the reason for
    // failing.
    std::string refusal, file, standard_error;

private:
    std::string folder() const override { return "C:\\Users\\me\\AppData\\Roaming\\VQ-DAZ-ER"; }
    void make_folder(const std::string&) override {}
    std::string append(const std::string&, const std::string& line) override {
        if (refusal.empty()) file += line;
        return refusal;
    }
    void to_standard_error(const std::string& text) override { standard_error += text; }
};

// The file is named folder, separator, program name and "-errors.log". Each record also goes to
// standard error. A refused write adds a note with the path and the reason.
TEST(FolderErrorLog, NamesTheFileAfterTheProgramAndSaysWhenItCannotWriteIt) {
    fake::Executable exe("BTC-panel");
    MemoryErrorLog log(exe);
    const std::string path = "C:\\Users\\me\\AppData\\Roaming\\VQ-DAZ-ER\\BTC-panel-errors.log";
    EXPECT_EQ(log.location(), path);
    EXPECT_EQ(log.file_beside("history.csv"), "C:\\Users\\me\\AppData\\Roaming\\VQ-DAZ-ER\\history.csv");
    log.record("x");
    EXPECT_TRUE(log.file.ends_with(" x\r\n")) << log.file;
    EXPECT_EQ(log.standard_error, log.file);
    log.refusal = "Access is denied.";
    log.record("y");
    EXPECT_TRUE(log.standard_error.ends_with(" y\r\n(the error log " + path + " cannot be written: Access is denied.)\r\n"))
        << log.standard_error;
}

}  // namespace
}  // namespace vqd
