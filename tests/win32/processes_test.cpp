// Starting command lines and counting processes, with real processes: the
// test client behind batch files run through cmd.exe from a folder whose name
// has a blank, and the ToolHelp count seeing it while it answers slowly.
#include "platform/failure.h"
#include "platform/win32/win32_command_runner.h"
#include "platform/win32/win32_file_trust.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_process_counter.h"
#include "platform/win32/win32_text_files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

namespace vqd {
namespace {

using test::file_bytes;
using test::TempFolder;

TEST(BatchDetection, ALineNamingABatchFileRunsThroughTheInterpreter) {
    EXPECT_EQ(Win32CommandRunner::batch_file("C:\\a b\\DAZ-ER-GBC.BAT"), "C:\\a b\\DAZ-ER-GBC.BAT");
    EXPECT_EQ(Win32CommandRunner::batch_file("  \"C:\\x\\run.cmd\" "), "C:\\x\\run.cmd");
    EXPECT_EQ(Win32CommandRunner::batch_file("c:\\x\\lower.bat"), "c:\\x\\lower.bat");
    EXPECT_EQ(Win32CommandRunner::batch_file("notepad.exe C:\\x.bat.txt"), "");
    EXPECT_EQ(Win32CommandRunner::batch_file("C:\\tools\\update.exe"), "");
}

TEST(CommandRunner, LinesThatCannotStartFailWithTheSystemsReason) {
    Win32CommandRunner runner;
    for (const std::string line : {"", "   ", "C:\\no such folder\\DAZ-ER-GBC.BAT", "Z:\\no\\such\\program.exe"}) {
        try {
            runner.run(line, WindowStyle::Hidden);
            ADD_FAILURE() << "started: " << line;
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.operation(), "run command");
            EXPECT_EQ(e.subject(), line);
            EXPECT_FALSE(e.reason().empty());
        }
    }
}

// The rule itself, on security descriptors the test writes in SDDL. The
// running user is ...-1000; ...-1001 is another account.
TEST(FileTrust, OnlyTheUserAdministratorsOrSystemMayChangeACommandFileOrItsFolder) {
    const std::wstring me = L"S-1-5-21-1-2-3-1000";
    const std::wstring mine = L"O:" + me + L"D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + me + L")";
    const struct {
        const char* name;
        std::wstring sddl;
        bool folder;
        const char* refusal;  // "" when the file may run
    } cases[] = {
        {"the user's, others may read", mine + L"(A;;0x1200a9;;;BU)(A;;0x1200a9;;;WD)", false, ""},
        {"owned by the Administrators", L"O:BAD:(A;;FA;;;BA)(A;;0x1200a9;;;AU)", false, ""},
        {"owned by SYSTEM", L"O:SYD:(A;;FA;;;SY)", true, ""},
        {"owned by another account", L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;SY)", false,
         "it belongs to S-1-5-21-1-2-3-1001; use a folder of your own"},
        {"Everyone may write the file", mine + L"(A;;FW;;;WD)", false,
         "it lets Everyone write or replace it; let only yourself write it"},
        {"Users have generic write", mine + L"(A;;GW;;;BU)", false,
         "it lets Users write or replace it; let only yourself write it"},
        {"Authenticated Users may delete it", mine + L"(A;;SD;;;AU)", false,
         "it lets Authenticated Users write or replace it; let only yourself write it"},
        {"Users may change its access list", mine + L"(A;;WD;;;BU)", false,
         "it lets Users write or replace it; let only yourself write it"},
        {"Everyone may add files to the folder", mine + L"(A;;0x2;;;WD)", true,
         "its folder lets Everyone write or replace its files; use a folder of your own"},
        {"Users may delete the folder's files", mine + L"(A;;0x40;;;BU)", true,
         "its folder lets Users write or replace its files; use a folder of your own"},
        {"a folder others may only add folders to (as C:\\ lets them)", mine + L"(A;;0x1200a9;;;BU)(A;;0x4;;;AU)", true, ""},
        {"rights only for what the folder holds", mine + L"(A;OICIIO;FA;;;AU)", true, ""},
        {"a deny for Everyone first", mine + L"(D;;FA;;;WD)(A;;FA;;;BU)", false, ""},
        {"a deny after the grant", mine + L"(A;;FA;;;BU)(D;;FA;;;WD)", false,
         "it lets Users write or replace it; let only yourself write it"},
        {"a folder mode 0777 as Wine shows it", mine + L"(A;OICI;0x1301ff;;;WD)", true,
         "its folder lets Everyone write or replace its files; use a folder of your own"},
    };
    PSID user = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(me.c_str(), &user));
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                         nullptr))
            << c.name;
        EXPECT_EQ(win32::others_may_change(descriptor, user, c.folder).value_or(""), c.refusal) << c.name;
        LocalFree(descriptor);
    }
    // No access list at all (FAT keeps none): everyone may do anything.
    SECURITY_DESCRIPTOR open{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&open, user, FALSE) && SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_EQ(win32::others_may_change(&open, user, true).value_or(""),
              "its folder has no access list, so everyone may change it; use a folder of your own");
    LocalFree(user);
}

// The real calls: what Wine keeps of owners and access lists is its files'
// Unix owner and mode, and an access list the program sets is kept as a mode.
TEST(FileTrust, ABatchFileInAFolderEveryoneMayChangeIsRefusedAndNeverRuns) {
    TempFolder folder{"vqd-shared"};
    const std::string marker = folder / "ran.txt";
    const std::string bat = folder / "DAZ-ER-GBC.BAT";
    test::put_file(bat, "echo ran> " + marker + "\r\n");
    Win32CommandRunner runner;
    EXPECT_EQ(runner.refusal(bat), std::nullopt);

    EXPLICIT_ACCESS_W everyone{};
    BuildExplicitAccessWithNameW(&everyone, const_cast<wchar_t*>(L"Everyone"), GENERIC_ALL, GRANT_ACCESS,
                                 SUB_CONTAINERS_AND_OBJECTS_INHERIT);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &everyone, nullptr, &acl), ERROR_SUCCESS);
    std::wstring wfolder = win32::widen(folder.path());
    ASSERT_EQ(SetNamedSecurityInfoW(wfolder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                    nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(acl);
    const std::string fault = "can be changed by other accounts: its folder lets Everyone write or replace its files; "
                              "use a folder of your own";
    EXPECT_EQ(runner.refusal(bat).value_or(""), bat + " " + fault);
    try {
        runner.run(bat, WindowStyle::Hidden);
        ADD_FAILURE() << "the batch file was started";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.reason(), fault);
    }
    test::pump_for(1000);
    EXPECT_EQ(file_bytes(marker), "<missing>");
}

class ClientInFolderWithBlank : public ::testing::Test {
protected:
    // The client's path is quoted in the line; the configuration and log paths
    // are not (as the settings window writes them), so their folder has no blank.
    TempFolder client_dir{"vqd client dir"};
    TempFolder folder{"vqd-work"};
    std::string client = client_dir / "VQD-Slow-CLI.exe";
    std::string conf = folder / "node.conf";
    Win32CommandRunner runner;
    Win32ProcessCounter processes;
    Win32TextFiles files;

    ClientInFolderWithBlank() { test::copy_file(test::test_client_path(), client); }

    // A batch file as "Save To .BAT Files" writes it.
    std::string batch(const std::string& name, const std::string& command, const std::string& log) {
        const std::string path = folder / name;
        files.write_line(path, "call \"" + client + "\" -conf=" + conf + " " + command + (log.empty() ? "" : " > " + log));
        return path;
    }
};

TEST_F(ClientInFolderWithBlank, BatchFilesRunHiddenAndFillTheirLogs) {
    test::put_file(conf, "blocks=777\r\nconnections=12\r\n");
    const std::string gbc_log = folder / "DAZ-ER-GBC.LOG";
    const std::string gcc_log = folder / "DAZ-ER-GCC.LOG";
    runner.run(batch("DAZ-ER-GBC.BAT", "getblockcount", gbc_log), WindowStyle::Hidden);
    runner.run(batch("DAZ-ER-GCC.BAT", "getconnectioncount", gcc_log), WindowStyle::Hidden);
    ASSERT_TRUE(test::pump_until(
        [&] { return file_bytes(gbc_log) == "777\r\n" && file_bytes(gcc_log) == "12\r\n"; }, 15000))
        << file_bytes(gbc_log) << " / " << file_bytes(gcc_log);

    // The stop command: no log, the node records the stop.
    runner.run(batch("DAZ-ER-STOP.BAT", "stop", ""), WindowStyle::Hidden);
    EXPECT_TRUE(test::pump_until([&] { return file_bytes(conf + ".state").find("stopped=1") != std::string::npos; },
                                 15000));
}

TEST_F(ClientInFolderWithBlank, TheCountSeesTheClientWhileItRunsSlowly) {
    test::put_file(conf, "delay_ms=3000\r\n");
    // A client from an earlier test may still be on its way out.
    ASSERT_TRUE(test::pump_until([&] { return processes.count("vqd-slow-cli.exe") == 0; }, 5000));
    // Two batch files: one log cannot take two redirections at once.
    runner.run(batch("DAZ-ER-GBC.BAT", "getblockcount", folder / "DAZ-ER-GBC.LOG"), WindowStyle::Hidden);
    runner.run(batch("DAZ-ER-GCC.BAT", "getconnectioncount", folder / "DAZ-ER-GCC.LOG"), WindowStyle::Hidden);

    // Seen under any letter case, each instance once.
    ASSERT_TRUE(test::pump_until([&] { return processes.count("vqd-slow-cli.exe") == 2; }, 5000));
    EXPECT_EQ(processes.count("VQD-SLOW-CLI.EXE"), 2);
    EXPECT_EQ(processes.count("vqd-slow-cli"), 0);  // the image name has its extension
    EXPECT_EQ(processes.count("vqd-slow-cli.exe'"), 0);
    EXPECT_EQ(processes.count(""), 0);

    EXPECT_TRUE(test::pump_until([&] { return processes.count("vqd-slow-cli.exe") == 0; }, 15000));
    EXPECT_EQ(file_bytes(folder / "DAZ-ER-GBC.LOG"), "100\r\n");
}

TEST_F(ClientInFolderWithBlank, ANonBatchLineRunsAsTheSystemRunsIt) {
    test::put_file(conf, "delay_ms=1500\r\n");
    runner.run("\"" + client + "\" \"-conf=" + conf + "\" getblockcount", WindowStyle::NormalWithFocus);
    EXPECT_TRUE(test::pump_until([&] { return processes.count("vqd-slow-cli.exe") == 1; }, 5000));
    EXPECT_TRUE(test::pump_until([&] { return processes.count("vqd-slow-cli.exe") == 0; }, 15000));
    EXPECT_EQ(file_bytes(conf + ".calls"), "getblockcount\r\n");
}

}  // namespace
}  // namespace vqd
