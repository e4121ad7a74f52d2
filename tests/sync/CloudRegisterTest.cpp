#include "sync/CloudRegister.h"

#include "catalog/App.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace kx {
namespace {

class AppTokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto app = std::make_unique<TKXApp>(Temp.Store());
        QString error;
        ASSERT_TRUE(app->Start(error)) << error.toStdString();
        TKXApp::SetCurrent(std::move(app));
    }
    void TearDown() override { TKXApp::FreeCurrent(); }

    // What a fresh context reads from the settings table (no cache in between).
    QString SettingInTable(const QString& key) {
        TKXApp fresh(Temp.Store());
        return fresh.Setting(key);
    }
    // Runs the event loop while the thread works, as the main thread of the program does.
    void RunBeside(std::thread& worker, const std::atomic<bool>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
    }

    test::TTempStore Temp;
    TKXAppTokenStore Tokens;
};

TEST_F(AppTokenStoreTest, BackgroundSaveIsSeenAtOnceAndWrittenLater) {
    std::atomic<bool> done{false};
    QString loaded;
    std::thread worker([&] {
        Tokens.SaveToken("gdrive", R"({"access_token":"a"})");
        loaded = Tokens.LoadToken("gdrive");
        done = true;
    });
    RunBeside(worker, done);
    EXPECT_EQ(loaded, QStringLiteral(R"({"access_token":"a"})"));
    QCoreApplication::processEvents();
    EXPECT_EQ(SettingInTable("sync.oauth.gdrive"), QStringLiteral(R"({"access_token":"a"})"));
}

TEST_F(AppTokenStoreTest, BackgroundLoadReadsTheSettingOnTheMainThreadOnce) {
    TKXApp::Current().SetSetting("sync.oauth.onedrive", "stored-json");
    std::atomic<bool> done{false};
    QString loaded;
    std::thread worker([&] {
        loaded = Tokens.LoadToken("onedrive");
        done = true;
    });
    RunBeside(worker, done);
    EXPECT_EQ(loaded, QStringLiteral("stored-json"));

    // A kind never saved loads empty and stays cached: a later setting is not read again in this run.
    EXPECT_EQ(Tokens.LoadToken("dropbox"), QString());
    TKXApp::Current().SetSetting("sync.oauth.dropbox", "written-elsewhere");
    EXPECT_EQ(Tokens.LoadToken("dropbox"), QString());
}

TEST_F(AppTokenStoreTest, SignedInAsksOnlyCloudKinds) {
    SetOAuthTokenStore(std::make_shared<TKXAppTokenStore>());
    EXPECT_FALSE(OAuthSignedIn("folder"));
    EXPECT_FALSE(OAuthSignedIn("dropbox"));
    TKXApp::Current().SetSetting("sync.oauth.gdrive", R"({"refresh_token":"r"})");
    EXPECT_TRUE(OAuthSignedIn("gdrive"));
    SetOAuthTokenStore(nullptr);
}

} // namespace
} // namespace kx
