// The real program, on Qt's offscreen platform, ended by a real signal: it
// closes its main window the way a user's close does (position and options
// saved) and exits normally. A signal it was started with ignored (nohup)
// does not end it. A settings file a person edited by hand keeps every key
// through a whole run, and the line at fault is named. Under a German locale
// the metrics file it writes after a real poll is still one Prometheus reads.
// Run by an ordinary user on a machine with a second account, it runs none of
// that account's batch files and writes through none of its links.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SessionSignalTest : public ::testing::Test {
protected:
    QTemporaryDir config;
    QString ini() const { return config.path() + "/VQ-DAZ-ER/VQ-DAZ-ER.ini"; }

    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        QDir().mkpath(config.path() + "/VQ-DAZ-ER");
        QSettings stored(ini(), QSettings::IniFormat);
        stored.setValue("CLI_GBC_BAT_TICKBOX", "1");
        stored.setValue("AlwaysOnTopTimer_TICKBOX", "0");
    }
    void start(QProcess& program, bool ignore_hangup, const QString& lang = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        if (!lang.isEmpty()) {
            env.remove("LC_ALL");
            env.remove("LC_NUMERIC");
            env.insert("LANG", lang);
        }
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (ignore_hangup) program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        program.start(VQD_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(5000));
        QThread::msleep(1500);  // up, shown, its timers ticking
        ASSERT_EQ(program.state(), QProcess::Running);
    }
    std::string stored(const char* key) const {
        return QSettings(ini(), QSettings::IniFormat).value(key).toString().toStdString();
    }
};

TEST_F(SessionSignalTest, TermIntAndHupCloseTheWindowTheNormalWayAndTheProgramExits) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        QSettings(ini(), QSettings::IniFormat).remove("MainLeft");
        QProcess program;
        start(program, false);
        EXPECT_EQ(stored("MainLeft"), "") << "something saved the position before the close";
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal_number), 0);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(stored("MainLeft"), "1000");
        EXPECT_EQ(stored("MainTop"), "1000");
        EXPECT_EQ(stored("CLI_GBC_BAT_TICKBOX"), "1");
        EXPECT_EQ(stored("AUTOSTART_TICKBOX"), "0");
    }
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(SessionSignalTest, AHandEditedSettingsFileKeepsEveryKeyAndTheLineAtFaultIsNamed) {
    struct Case {
        const char* edited_line;
        bool saves;  // a value run past its line is read up to it; a line that is no INI at all stops every save
    };
    for (const Case& c : {Case{"RUN_COMMAND_TEXTBOX=notify-send \"new block", true},
                          Case{"this line is no setting", false}}) {
        SCOPED_TRACE(c.edited_line);
        const QByteArray text = QByteArray("[General]\n") + c.edited_line +
                                "\nCLI_NAME_TEXTBOX=litecoin-cli\nCLI_GBC_BAT_TICKBOX=1\nAlwaysOnTopTimer_TICKBOX=0\n";
        {
            QFile f(ini());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        const QString log = config.path() + "/VQ-DAZ-ER/VQ-DAZ-ER-errors.log";
        QFile::remove(log);
        QProcess program;
        start(program, false);
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitCode(), 0);

        EXPECT_TRUE(read_all(log).contains("line 2")) << read_all(log).toStdString();
        const QByteArray after = read_all(ini());
        if (!c.saves) {
            EXPECT_EQ(after, text);
            continue;
        }
        // Every line the person wrote is still there as written, the option
        // below the edited line was read (and so saved as it was), and the
        // position the close saved starts a line of its own.
        EXPECT_TRUE(after.startsWith(text.left(text.indexOf("AlwaysOnTop")))) << after.toStdString();
        EXPECT_TRUE(after.contains("\nAlwaysOnTopTimer_TICKBOX=0\n")) << after.toStdString();
        EXPECT_TRUE(after.contains("\nMainLeft=1000\n")) << after.toStdString();
    }
}

TEST_F(SessionSignalTest, UnderAGermanLocaleTheMetricsFileAfterARealPollPassesPromtool) {
    // An automatic run: the countdown, then one block-count poll of the
    // stand-in client, whose age the metrics file then gives in seconds.
    const QString dir = config.path();
    {
        QFile conf(dir + "/node.conf"), bat(dir + "/DAZ-ER-GBC.BAT");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly) && bat.open(QIODevice::WriteOnly));
        conf.write("blocks=2750000\n");
        bat.write(("call \"" + QByteArray(VQD_TEST_CLI) + "\" -conf=" + (dir + "/node.conf").toUtf8() +
                   " getblockcount > " + (dir + "/DAZ-ER-GBC.LOG").toUtf8() + "\n"));
    }
    QSettings stored(ini(), QSettings::IniFormat);
    stored.setValue("AUTOSTART_TICKBOX", "1");
    stored.setValue("CLI_GBC_FULL_BAT_LOCATION_TEXTBOX", dir + "/DAZ-ER-GBC.BAT");
    stored.setValue("CLI_GBC_FULL_LOG_LOCATION_TEXTBOX", dir + "/DAZ-ER-GBC.LOG");
    stored.setValue("Extras.MetricsFile", "1");
    stored.setValue("Extras.MetricsPath", dir + "/node.prom");
    stored.sync();

    QProcess program;
    start(program, false, "de_DE.UTF-8");
    const QString metrics = dir + "/node.prom";
    for (int waited = 0; waited < 30000 && !read_all(metrics).contains("vqdazer_blocks_age_seconds{"); waited += 250)
        QThread::msleep(250);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    const QByteArray text = read_all(metrics);
    ASSERT_TRUE(text.contains("vqdazer_blocks{section=\"VQ-DAZ-ER\"} 2750000\n")) << text.toStdString();
    int status = std::system(("promtool check metrics < '" + metrics.toStdString() + "' >/dev/null 2>&1").c_str());
    EXPECT_EQ(status, 0) << text.toStdString();
}

TEST_F(SessionSignalTest, AHangupIgnoredAtStartStaysIgnored) {
    QProcess program;
    start(program, true);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGHUP), 0);
    EXPECT_FALSE(program.waitForFinished(1500)) << "nohup did not keep the program running";
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
}

// An account of the machine, made (useradd -m) when it is not there yet.
struct Account {
    explicit Account(const char* name) {
        if (!::getpwnam(name)) std::system(("useradd -m " + std::string(name) + " >/dev/null 2>&1").c_str());
        if (const passwd* pw = ::getpwnam(name)) uid = pw->pw_uid, gid = pw->pw_gid, home = pw->pw_dir;
    }
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
    bool made() const { return uid != 0; }
};

void put_file(const QString& path, const QByteArray& bytes, const Account& owner, mode_t mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chown(path.toUtf8().constData(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(path.toUtf8().constData(), mode), 0);
}

// A link that `owner` owns, as one that account would have made itself.
void put_link(const QString& link, const QString& target, const Account& owner) {
    ASSERT_EQ(::symlink(target.toUtf8().constData(), link.toUtf8().constData()), 0);
    ASSERT_EQ(::lchown(link.toUtf8().constData(), owner.uid, owner.gid), 0);
}

// The whole scene as it happens between two accounts: the other one drops
// its batch file into a folder both may write (0777, no sticky bit) where
// the user's settings expect the connection count's, and its links where the
// external file and the metrics file go, leading to files of the user's. The
// program runs as the user, polls both counts, and must run nothing of the
// other's and replace none of the user's files, reporting each refusal.
TEST(OtherAccounts, TheirBatchFileNeverRunsAndTheirLinksAreNeverWrittenThroughAccountsMadeAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "root makes the two accounts";
    const Account user("vqd-panel-user"), other("vqd-other-user");
    ASSERT_TRUE(user.made() && other.made()) << "useradd failed";
    QTemporaryDir scene;
    ASSERT_TRUE(scene.isValid());
    const QString base = scene.path();
    ::chmod(base.toUtf8().constData(), 0755);
    // The program and the stand-in client where the user may run them.
    const QString program = base + "/VQ-DAZ-ER", client = base + "/vqd-client";
    ASSERT_TRUE(QFile::copy(VQD_PROGRAM, program) && QFile::copy(VQD_TEST_CLI, client));
    for (const QString& folder :
         {base + "/config", base + "/config/VQ-DAZ-ER", base + "/work", base + "/shared", base + "/runtime"}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(folder.toUtf8().constData(), user.uid, user.gid), 0);
    }
    ::chmod((base + "/runtime").toUtf8().constData(), 0700);
    const QString shared = base + "/shared";
    ::chmod(shared.toUtf8().constData(), 0777);
    const QString work = base + "/work";
    put_file(work + "/node.conf", "blocks=2750000\nconnections=8\n", user, 0644);
    put_file(work + "/DAZ-ER-GBC.BAT",
             "call \"" + client.toUtf8() + "\" -conf=" + (work + "/node.conf").toUtf8() + " getblockcount > " +
                 (work + "/DAZ-ER-GBC.LOG").toUtf8() + "\n",
             user, 0644);
    put_file(shared + "/DAZ-ER-GCC.BAT", "call touch " + (shared + "/RAN-AS-THE-USER").toUtf8() + "\n", other, 0755);
    put_file(work + "/blocks.txt", "the user's own\n", user, 0644);
    put_file(work + "/node.prom", "the user's own\n", user, 0644);
    put_link(shared + "/blocks.txt", work + "/blocks.txt", other);
    put_link(shared + "/node.prom", work + "/node.prom", other);

    const QString ini = base + "/config/VQ-DAZ-ER/VQ-DAZ-ER.ini";
    put_file(ini,
             ("[General]\nAUTOSTART_TICKBOX=1\nCLI_GBC_BAT_TICKBOX=1\nCLI_GCC_BAT_TICKBOX=1\nAlwaysOnTopTimer_TICKBOX=0\n"
              "CLI_GBC_FULL_BAT_LOCATION_TEXTBOX=" + work + "/DAZ-ER-GBC.BAT\nCLI_GBC_FULL_LOG_LOCATION_TEXTBOX=" + work +
              "/DAZ-ER-GBC.LOG\nCLI_GCC_FULL_BAT_LOCATION_TEXTBOX=" + shared + "/DAZ-ER-GCC.BAT\n"
              "CLI_GCC_FULL_LOG_LOCATION_TEXTBOX=" + shared + "/DAZ-ER-GCC.LOG\nUPDATE_EXTERNAL_FILE_TICKBOX=1\n"
              "UPDATE_EXTERNAL_FILE_TEXTBOX=" + shared + "/blocks.txt\nExtras.MetricsFile=1\nExtras.MetricsPath=" + shared +
              "/node.prom\n").toUtf8(),
             user, 0644);

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", base + "/config");
    env.insert("HOME", user.home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", base + "/runtime");
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(base);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const uid_t uid = user.uid;
    const gid_t gid = user.gid;
    run.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    });
    run.start(program, {});
    ASSERT_TRUE(run.waitForStarted(5000));
    // The countdown's 11 seconds, then the block count's poll (about 6 s)
    // and the connection count's.
    const QString log = base + "/config/VQ-DAZ-ER/VQ-DAZ-ER-errors.log";
    const auto reported = [&] {
        const QByteArray text = read_all(log);
        return text.contains("DAZ-ER-GCC.BAT") && text.contains("blocks.txt") && text.contains("node.prom");
    };
    for (int waited = 0; waited < 40000 && !reported(); waited += 250) QThread::msleep(250);
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    ASSERT_TRUE(run.waitForFinished(10000));

    const std::string errors = read_all(log).toStdString();
    EXPECT_EQ(read_all(work + "/DAZ-ER-GBC.LOG"), "2750000\n") << "the user's own batch file did not run";
    EXPECT_FALSE(QFile::exists(shared + "/RAN-AS-THE-USER")) << "the other account's batch file ran";
    EXPECT_NE(errors.find(shared.toStdString() + "/DAZ-ER-GCC.BAT\": can be changed by other accounts: it belongs "
                          "to vqd-other-user; use a folder of your own"),
              std::string::npos)
        << errors;
    EXPECT_EQ(read_all(work + "/blocks.txt"), "the user's own\n");
    EXPECT_EQ(read_all(work + "/node.prom"), "the user's own\n");
    EXPECT_TRUE(QFileInfo(shared + "/blocks.txt").isSymLink() && QFileInfo(shared + "/node.prom").isSymLink());
    for (const char* link : {"/blocks.txt", "/node.prom"})
        EXPECT_NE(errors.find(shared.toStdString() + link +
                              "\": it is a symbolic link belonging to vqd-other-user, another account; nothing was "
                              "written"),
                  std::string::npos)
            << link << "\n" << errors;
}

}  // namespace
