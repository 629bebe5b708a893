// The command runner with real batch files under /bin/sh.
#include "helpers.h"

#include "platform/failure.h"
#include "platform/posix/file_trust.h"
#include "platform/posix/posix_command_runner.h"
#include "platform/posix/posix_process_counter.h"
#include "platform/posix/posix_text_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <sstream>

namespace vqd::it {
namespace {

// Each test builds its own fixture, so every test gets a fresh temporary folder and a client
// living in it; the runner and the text files hold no state the tests share.
class CommandRunnerTest : public ::testing::Test {
protected:
    TempDir dir;
    // Members are initialised in declaration order, so dir must stay above client, which is built
    // inside it.
    Client client{dir};
    PosixCommandRunner runner;
    PosixTextFiles files;
};

TEST_F(CommandRunnerTest, BatchFileRunsTheClientAndItsRedirectFillsTheLog) {
    client.configure("blocks=654321\n");
    // The blank in the folder name makes sure a batch path with a space is started as one path.
    const fs::path batch_dir = dir.path() / "batch dir";
    fs::create_directories(batch_dir);
    const std::string log = (client.work / "DAZ-ER-GBC.LOG").string();
    const std::string bat = (batch_dir / "DAZ-ER-GBC.BAT").string();
    // write_line adds the single line feed, so the file holds exactly the composed client line.
    files.write_line(bat, client.line("getblockcount", log));

    runner.run(bat, WindowStyle::Hidden);
    // run returns before the client ends, so the log is polled for up to five seconds rather than
    // read once.
    ASSERT_TRUE(eventually([&] { return slurp(log) == "654321\n"; }, std::chrono::seconds(5))) << slurp(log);
    EXPECT_EQ(client.calls(), 1);
}

TEST_F(CommandRunnerTest, BatchSuffixIsRecognisedInAnyLetterCase) {
    client.configure("connections=12\n");
    // The three names cover lower, mixed and upper case and both suffixes; each gets its own log
    // so one run's output cannot satisfy another's check.
    for (const std::string name : {"a.bat", "b.Cmd", "c.CMD"}) {
        const std::string log = (client.work / (name + ".log")).string();
        files.write_line(client.work / name, client.line("getconnectioncount", log));
        runner.run((client.work / name).string(), WindowStyle::Hidden);
        EXPECT_TRUE(eventually([&] { return slurp(log) == "12\n"; }, std::chrono::seconds(5))) << name;
    }
}

TEST_F(CommandRunnerTest, RelativeBatchPathMeansTheWorkingFolder) {
    client.configure("blocks=42\n");
    const std::string log = (client.work / "DAZ-ER-GBC.LOG").string();
    files.write_line(client.work / "DAZ-ER-GBC.BAT", client.line("getblockcount", log));
    const fs::path before = fs::current_path();
    // The working folder is changed only around run, and restored before the wait. The relative
    // name must therefore be resolved while run is still executing.
    fs::current_path(client.work);
    runner.run("DAZ-ER-GBC.BAT", WindowStyle::Hidden);
    fs::current_path(before);
    EXPECT_TRUE(eventually([&] { return slurp(log) == "42\n"; }, std::chrono::seconds(5)));
}

TEST_F(CommandRunnerTest, ImpossibleLinesFailAtOnce) {
    // An empty line cannot be started at all, so it must throw rather than launch an empty shell.
    EXPECT_THROW(runner.run("", WindowStyle::Hidden), PlatformError);
    try {
        runner.run((client.work / "DAZ-ER-STOP.BAT").string(), WindowStyle::Hidden);
        FAIL() << "a missing batch file was started";
    } catch (const PlatformError& e) {
        // The reason is the system's own error text and the subject is the full batch path, so the
        // user sees which file was missing.
        EXPECT_EQ(e.reason(), "No such file or directory");
        EXPECT_EQ(e.subject(), (client.work / "DAZ-ER-STOP.BAT").string());
    }
    // A folder whose name ends in .bat has the batch suffix but is not a file, and it must be
    // refused too.
    fs::create_directories(client.work / "folder.bat");
    EXPECT_THROW(runner.run((client.work / "folder.bat").string(), WindowStyle::Hidden), PlatformError);
    EXPECT_EQ(client.calls(), 0);
}

// The rule itself, on stat results the test makes up: no root, no other
// account needed. The running user is uid 1000; 1001 is another account.
TEST(FileTrust, OnlyTheUserAndRootMayChangeACommandFileOrItsFolder) {
    using posix::AclEntry;
    using posix::Inode;
    using Tag = AclEntry::Tag;
    // Turns a group flag and an id into the text the refusals show; for example group 50 reads as
    // "g50" and user 1001 as "u1001".
    const posix::NameOf name = [](bool group, unsigned id) { return (group ? "g" : "u") + std::to_string(id); };
    const Inode own_file{1000, S_IFREG | 0644}, own_folder{1000, S_IFDIR | 0755};
    // Files and folders built here carry group 50, which is why the group refusals name g50.
    const auto file = [](unsigned owner, unsigned mode, std::vector<AclEntry> acl = {}) {
        return Inode{owner, S_IFREG | mode, std::move(acl), 50};
    };
    const auto folder = [](unsigned owner, unsigned mode, std::vector<AclEntry> acl = {}) {
        return Inode{owner, S_IFDIR | mode, std::move(acl), 50};
    };
    // A minimal access list: owner may write, owning group and others may not. with() appends the
    // extra named-user, group and mask entries a case needs.
    const std::vector<AclEntry> acl_base{{Tag::Owner, 0, true}, {Tag::OwningGroup, 0, false}, {Tag::Others, 0, false}};
    const auto with = [&](std::vector<AclEntry> more) {
        auto all = acl_base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const struct {
        const char* name;
        Inode file, folder;
        unsigned me;
        // The user the check runs as. Root, uid 0, is used once to show that root is still refused
        // another account's file.
        const char* refusal;  // "" when the file may run
    } cases[] = {
        {"own file, own folder", own_file, own_folder, 1000, ""},
        {"root's file in root's folder", file(0, 0755), folder(0, 0755), 1000, ""},
        {"own file in a shared sticky folder", own_file, folder(0, 01777), 1000, ""},
        {"a folder others may write", own_file, folder(1000, 0777), 1000,
         "its folder is writable by everyone (0777); use a folder of your own"},
        {"a folder its group may write", own_file, folder(1000, 0775), 1000,
         "its folder is writable by its group g50 (0775); use a folder of your own"},
        {"another account's sticky folder", own_file, folder(1001, 01777), 1000,
         "its folder belongs to u1001; use a folder of your own"},
        {"another account's folder", own_file, folder(1001, 0755), 1000,
         "its folder belongs to u1001; use a folder of your own"},
        {"a file others may write", file(1000, 0666), own_folder, 1000,
         "it is writable by everyone (0666); let only yourself write it"},
        {"a file its group may write", file(1000, 0664), own_folder, 1000,
         "it is writable by its group g50 (0664); let only yourself write it"},
        {"another account's file in a sticky folder", file(1001, 0644), folder(0, 01777), 1000,
         "it belongs to u1001; use a folder of your own"},
        {"the user's file, run by root", own_file, folder(0, 0755), 0, "it belongs to u1000; use a folder of your own"},
        {"not a regular file", Inode{1000, S_IFIFO | 0600}, own_folder, 1000,
         "it is not a regular file; use a folder of your own"},
        {"the user's link", Inode{1000, S_IFLNK | 0777}, own_folder, 1000, ""},
        {"another account's link", Inode{1001, S_IFLNK | 0777}, own_folder, 1000,
         "it is a symbolic link belonging to u1001; use a folder of your own"},
        {"a folder's access list lets another user write", own_file,
         folder(1000, 0775, with({{Tag::User, 1001, true}, {Tag::Mask, 0, true}})), 1000,
         "its folder is writable by u1001 through its access list; use a folder of your own"},
        {"a file's access list lets a group write", file(1000, 0664, with({{Tag::Group, 7, true}, {Tag::Mask, 0, true}})),
         own_folder, 1000, "it is writable by the group g7 through its access list; let only yourself write it"},
        {"the mask takes the write away", own_file,
         folder(1000, 0755, with({{Tag::User, 1001, true}, {Tag::Group, 7, true}, {Tag::Mask, 0, false}})), 1000, ""},
        {"an entry for the user or root alone", own_file,
         folder(1000, 0775, with({{Tag::User, 1000, true}, {Tag::User, 0, true}, {Tag::Mask, 0, true}})), 1000, ""},
        {"an access list that lets others write", own_file, folder(1000, 0757, {{Tag::Others, 0, true}}), 1000,
         "its folder is writable by everyone (0757); use a folder of your own"},
    };
    for (const auto& c : cases) {
        const auto got = posix::others_may_change(c.file, c.folder, c.me, name);
        // No refusal comes back as an empty optional, so value_or turns "may run" into the empty
        // string the table expects. In the mask case, the mask entry without write cancels the
        // write of user 1001 and group 7.
        EXPECT_EQ(got.value_or(""), c.refusal) << c.name;
    }
}

// The same rule on a real disk, through the runner: refused files never run.
TEST_F(CommandRunnerTest, ABatchFileOthersCouldChangeIsRefusedAndNeverRuns) {
    client.configure("blocks=7\n");
    const fs::path shared = dir.path() / "shared";
    fs::create_directories(shared);
    const std::string log = (shared / "DAZ-ER-GBC.LOG").string();
    const std::string bat = (shared / "DAZ-ER-GBC.BAT").string();
    files.write_line(bat, client.line("getblockcount", log));
    // Checks both ways of learning the refusal: the exception thrown by run, and refusal(), whose
    // text is the same reason prefixed by the batch path.
    const auto refused = [&](const std::string& fault) {
        SCOPED_TRACE(fault);
        try {
            runner.run(bat, WindowStyle::Hidden);
            ADD_FAILURE() << "run";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.reason(), "can be changed by other accounts: " + fault);
        }
        EXPECT_EQ(runner.refusal(bat), bat + " can be changed by other accounts: " + fault);
    };
    ::chmod(shared.c_str(), 0777);
    refused("its folder is writable by everyone (0777); use a folder of your own");
    ::chmod(shared.c_str(), 0755);
    ::chmod(bat.c_str(), 0666);
    refused("it is writable by everyone (0666); let only yourself write it");
    ::chmod(bat.c_str(), 0644);
    // Gives the account nobody write access to the shared folder through its access list only; the
    // mode bits stay 0755. Without setfacl the test fails instead of skipping.
    if (std::system(("setfacl -m u:nobody:rwx '" + shared.string() + "' 2>/dev/null").c_str()) == 0)
        refused("its folder is writable by nobody through its access list; use a folder of your own");
    else
        ADD_FAILURE() << "setfacl (package acl) is needed";
    // Through a link of the user's own, the file it leads to is judged.
    const std::string link = (client.work / "GBC-LINK.BAT").string();
    // The link lives in the client's own work folder, so any refusal must come from the file it
    // leads to.
    ASSERT_EQ(::symlink(bat.c_str(), link.c_str()), 0);
    EXPECT_EQ(runner.refusal(link).value_or(""),
              link + " can be changed by other accounts: its link leads to " + bat +
                  ", and its folder is writable by nobody through its access list; use a folder of your own");
    // None of the refused attempts may have reached the client.
    EXPECT_EQ(client.calls(), 0);
    // Removes the access list so that only the sticky mode below decides. A sticky world-writable
    // folder is accepted because nobody else may replace the user's file there.
    std::system(("setfacl -b '" + shared.string() + "'").c_str());
    ::chmod(shared.c_str(), 01777);  // shared, but nobody else may replace the user's file
    EXPECT_EQ(runner.refusal(link), std::nullopt);
    runner.run(link, WindowStyle::Hidden);
    EXPECT_TRUE(eventually([&] { return slurp(log) == "7\n"; }, std::chrono::seconds(5))) << slurp(log);
}

// One line of /proc/PID/status, such as "SigBlk:\t0000000000000000".
std::string status_line(pid_t pid, const std::string& key) {
    // Returns what follows "key:", tab included, from the process's status file, or "(none)" when
    // no line starts with that key.
    std::istringstream status(slurp("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
    return "(none)";
}

TEST_F(CommandRunnerTest, UserCommandRunsThroughTheShellWithNothingOfOursInherited) {
    client.configure("delay_ms=1500\n");
    // A descriptor we forgot to mark close-on-exec must not reach the command,
    // nor a signal we ignore (the program ignores SIGXFSZ) or block.
    int leak[2];
    // Both ends are left without close-on-exec, so they would show up in the client's descriptor
    // table if the runner let them through.
    ASSERT_EQ(::pipe(leak), 0);
    // SIGXFSZ is ignored and SIGUSR1 blocked only until run returns. The child is started while
    // both are in force, and the earlier states are then put back.
    struct sigaction ignore {}, before_xfsz {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before_xfsz);
    sigset_t usr1, before_mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &before_mask);
    // exec makes the shell replace itself with the client, so the process inspected below is the
    // client itself.
    runner.run("exec '" + client.path() + "' -conf=" + client.conf + " getblockcount", WindowStyle::NormalWithFocus);
    ::pthread_sigmask(SIG_SETMASK, &before_mask, nullptr);
    ::sigaction(SIGXFSZ, &before_xfsz, nullptr);
    ::close(leak[0]);
    ::close(leak[1]);

    // Once it has logged its call the client only sleeps: its descriptors are settled.
    ASSERT_TRUE(eventually([&] { return client.calls() == 1; }, std::chrono::seconds(1)));
    const pid_t pid = pid_of(client.name);
    ASSERT_GT(pid, 0);
    std::map<std::string, std::string> fds;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        fds[fd.path().filename().string()] = fs::read_symlink(fd.path()).string();
    // Anything beyond the three standard descriptors, or any of them not on /dev/null, means
    // something leaked from this process.
    const std::map<std::string, std::string> only_null = {{"0", "/dev/null"}, {"1", "/dev/null"}, {"2", "/dev/null"}};
    EXPECT_EQ(fds, only_null);
    // Sixteen hex zeros mean no signal is blocked, and on the next line none ignored.
    EXPECT_EQ(status_line(pid, "SigBlk"), "\t0000000000000000");
    EXPECT_EQ(status_line(pid, "SigIgn"), "\t0000000000000000");
    // A session of its own (the shell led it, then became the client), and no
    // child of ours: the step between us and it has ended.
    EXPECT_EQ(::getsid(pid), pid);
    // The client's parent is not this test process, so the intermediate step has already been
    // reaped or re-parented.
    EXPECT_NE(status_line(pid, "PPid"), "\t" + std::to_string(::getpid()));
}

TEST_F(CommandRunnerTest, ReturnsWhileTheClientStillRuns) {
    client.configure("blocks=7\ndelay_ms=1500\n");
    const std::string log = (client.work / "DAZ-ER-GBC.LOG").string();
    files.write_line(client.work / "DAZ-ER-GBC.BAT", client.line("getblockcount", log));
    runner.run((client.work / "DAZ-ER-GBC.BAT").string(), WindowStyle::Hidden);
    // The client waits 1.5 s before writing, so an already filled log right after run would mean
    // run waited for it.
    EXPECT_NE(slurp(log), "7\n") << "run() waited for the client";
    EXPECT_TRUE(eventually([&] { return slurp(log) == "7\n"; }, std::chrono::seconds(5)));
}

TEST_F(CommandRunnerTest, TwentyCommandsLeaveNoZombie) {
    // The count sees a child nobody reaped.
    const pid_t unreaped = spawn({"/bin/true"});
    ASSERT_TRUE(eventually([] { return zombie_children() == 1; }, std::chrono::seconds(5)));
    wait_exit(unreaped);

    client.configure("blocks=1\n");
    files.write_line(client.work / "DAZ-ER-GBC.BAT",
                     client.line("getblockcount", (client.work / "DAZ-ER-GBC.LOG").string()));
    // Ten rounds of two commands make twenty; only the batch file calls the client, hence ten
    // calls below.
    for (int i = 0; i < 10; ++i) {
        runner.run((client.work / "DAZ-ER-GBC.BAT").string(), WindowStyle::Hidden);
        runner.run("true", WindowStyle::NormalWithFocus);
    }
    ASSERT_TRUE(eventually([&] { return client.calls() == 10; }, std::chrono::seconds(10)));
    // Give the last ones time to end, so a zombie would be there to see.
    ASSERT_TRUE(eventually([&] { return PosixProcessCounter().count(client.name) == 0; }, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(zombie_children(), 0);
}

}  // namespace
}  // namespace vqd::it

namespace vqd::it {
namespace {

// Returns the reason of the PlatformError that run throws, or "(started)" when run returns
// normally.
std::string reason_of_run(PosixCommandRunner& runner, const std::string& line) {
    try {
        runner.run(line, WindowStyle::NormalWithFocus);
    } catch (const PlatformError& e) {
        return e.reason();
    }
    return "(started)";
}

TEST(UserCommand, MissingProgramIsReported) {
    TempDir dir;
    PosixCommandRunner runner;
    // Mode 0644 gives a script with a valid #! line but no execute bit. If it ever ran, it would
    // create "ran" in the working folder.
    put(dir / "not-executable.sh", "#!/bin/sh\ntouch ran\n");
    ::chmod((dir / "not-executable.sh").c_str(), 0644);
    put(dir / "with blank.sh", "#!/bin/sh\ntouch '" + dir / "started" + "'\n");
    ::chmod((dir / "with blank.sh").c_str(), 0755);

    // Only the first word is looked up in PATH; the arguments play no part in the reason.
    EXPECT_EQ(reason_of_run(runner, "no-such-program-vqd --flag 812345"), "no such program in PATH: no-such-program-vqd");
    EXPECT_EQ(reason_of_run(runner, dir / "missing/run.sh"), "no such program: " + dir / "missing/run.sh");
    EXPECT_EQ(reason_of_run(runner, dir / "not-executable.sh"), "not an executable program: " + dir / "not-executable.sh");
    // A folder exists and has the execute bit, yet it is reported as not an executable program.
    EXPECT_EQ(reason_of_run(runner, dir.path().string()), "not an executable program: " + dir.path().string());
    // The line is still the user's own shell line: quoting, builtins, pipes and assignments start as before.
    EXPECT_EQ(reason_of_run(runner, "'" + dir / "with blank.sh" + "' 812345 | cat"), "(started)");
    EXPECT_TRUE(eventually([&] { return fs::exists(dir / "started"); }, std::chrono::seconds(5)));
    EXPECT_EQ(reason_of_run(runner, "cd '" + dir.path().string() + "' && touch second"), "(started)");
    EXPECT_TRUE(eventually([&] { return fs::exists(dir / "second"); }, std::chrono::seconds(5)));
    EXPECT_EQ(reason_of_run(runner, "X=1 true"), "(started)");
    // The program word depends on an expansion that only the shell performs, so the runner starts
    // the line rather than judging it.
    EXPECT_EQ(reason_of_run(runner, "\"$HOME/unknown\""), "(started)");  // only the shell can expand it
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

}  // namespace
}  // namespace vqd::it
