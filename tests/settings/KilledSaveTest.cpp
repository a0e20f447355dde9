// The settings file under a save that is killed at any moment: the file is always one whole
// version, never a mix or a stump.

#include "LargeConfig.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The save loop, started with its stdout on a pipe; killed when it goes out of scope.
class SaveLoop {
public:
    SaveLoop(const QString& file, int firstVariant) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const QByteArray path = file.toLocal8Bit();
        const QByteArray variant = QByteArray::number(firstVariant);
        char* argv[] = {const_cast<char*>(CONFIG_SAVE_LOOP), const_cast<char*>(path.data()),
                        const_cast<char*>(variant.data()), nullptr};
        if (posix_spawn(&FPid, CONFIG_SAVE_LOOP, &actions, nullptr, argv, environ) != 0) FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char byte = 0;
        FStarted = FPid > 0 && ::read(out[0], &byte, 1) == 1;
        ::close(out[0]);
    }
    ~SaveLoop() { Kill(); }
    bool Started() const { return FStarted; }
    void Kill() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    bool FStarted = false;
};

QByteArray Saved(int variant) {
    TProgramConfig config(kEnglish);
    FillLargeConfig(config, variant);
    return config.SaveToCompressed();
}

} // namespace

TEST(KilledSave, FileIsAlwaysOneWholeVersionAndLoads) {
    QTemporaryDir dir;
    const QString file = dir.filePath("config.cfg");
    const QByteArray versions[2] = {Saved(0), Saved(1)};
    TProgramConfig first(kEnglish);
    FillLargeConfig(first, 0);
    QElapsedTimer timer;
    timer.start();
    first.SaveToFile(file, 0);
    // Kills land anywhere in the first few saves; the length of a save only spreads them.
    const auto saveTime =
        std::chrono::microseconds(std::max<qint64>(timer.nsecsElapsed() / 1000, 1000));
    std::random_device seed;
    const unsigned seedValue = seed();
    SCOPED_TRACE(testing::Message() << "random seed " << seedValue);
    std::mt19937 random(seedValue);
    std::uniform_int_distribution<long> delay(0, 2 * saveTime.count());

    // Both versions load whole, so a file equal to one of them does too.
    for (int variant : {0, 1}) {
        ASSERT_TRUE(WriteFileBytes(file, versions[variant]));
        TProgramConfig loaded(kEnglish);
        ASSERT_NO_THROW(loaded.LoadFromFile(file, 0));
        EXPECT_EQ(loaded.ProxyList()->Count(), variant == 0 ? 4000 : 4600);
    }
    first.SaveToFile(file, 0);
    int changes = 0;
    for (int round = 0; round < 100; ++round) {
        const QByteArray before = ReadFileBytes(file);
        const int current = before == versions[1] ? 1 : 0;
        {
            SaveLoop loop(file, 1 - current);
            ASSERT_TRUE(loop.Started());
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        }
        const QByteArray after = ReadFileBytes(file);
        ASSERT_TRUE(after == versions[0] || after == versions[1])
            << "round " << round << ": " << after.size() << " bytes";
        if (after != before) ++changes;
    }
    // Most kills fall after at least one finished save.
    EXPECT_GT(changes, 0);
    std::printf("%d of 100 kills fell after a finished save; %lld files left in the folder\n",
                changes, qlonglong(QDir(dir.path()).entryList(QDir::Files).size()));
}
