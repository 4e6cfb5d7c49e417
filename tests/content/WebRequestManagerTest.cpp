#include "content/WebRequestManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/http/LocalHttpServer.h"

using namespace horde;
using namespace horde::content;
using horde::engine::LogCapture;
using horde::test::LocalHttpServer;

namespace {

class WebRequestManagerTest : public testing::Test {
protected:
    void SetUp() override { manager = WebRequestManager::Instance(); }

    void Step() {
        world.Step(0.016f);
        ++frame;
    }
    // Frames (with a short real pause each, so the loopback transfers move) until `done`.
    bool StepUntil(const std::function<bool()>& done, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
            maxWorking = std::max(maxWorking, manager->WorkingCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    size_t maxWorking = 0;  // the most requests the manager ran at once, seen after each frame
    nlohmann::json Stats() { return nlohmann::json::parse(server.Fetch("/stats"), nullptr, false); }

    // Records the frame each request was seen done in.
    WebRequestManager::Callback Recorder(const std::string& name) {
        return [this, name](const WebRequestPtr& r, bool hasError, const std::any&) {
            if (!r->isDone()) return;
            doneFrame[name] = frame;
            errors[name] = hasError;
            texts[name] = r->text();
        };
    }

    engine::World world;
    LocalHttpServer server;
    WebRequestManager* manager = nullptr;
    int frame = 0;
    std::map<std::string, int> doneFrame;
    std::map<std::string, bool> errors;
    std::map<std::string, std::string> texts;
};

TEST_F(WebRequestManagerTest, RunsThreeAtOnceAndStartsTheNextInTheFrameOneFinishes) {
    EXPECT_EQ(manager->maxWorkingWebRequestThread, 3);
    for (int i = 1; i <= 5; ++i) {
        std::string id = std::to_string(i);
        manager->Get(server.Url("/hold/" + id), Recorder(id));
    }
    EXPECT_EQ(manager->WaitingCount(), 5u);
    Step();
    EXPECT_EQ(manager->WorkingCount(), 3u);
    EXPECT_EQ(manager->WaitingCount(), 2u);
    ASSERT_TRUE(StepUntil([&] { return Stats()["maxActive"] == 3; }));

    server.Release("2");
    ASSERT_TRUE(StepUntil([&] { return doneFrame.contains("2"); }));
    // The frame that saw the second finish already started the fourth.
    EXPECT_EQ(manager->WorkingCount(), 3u);
    EXPECT_EQ(manager->WaitingCount(), 1u);
    EXPECT_TRUE(manager->IsWorking(server.Url("/hold/4")));
    EXPECT_FALSE(manager->IsWorking(server.Url("/hold/5")));

    for (const char* id : {"1", "3", "4", "5"}) server.Release(id);
    ASSERT_TRUE(StepUntil([&] { return doneFrame.size() == 5; }));
    EXPECT_EQ(texts["5"], "released 5");
    EXPECT_FALSE(errors["5"]);
    EXPECT_EQ(maxWorking, 3u);  // our count: the server may overlap a closing answer with the next
    EXPECT_EQ(manager->WorkingCount(), 0u);
}

TEST_F(WebRequestManagerTest, RequestsForOneUrlNeverRunTogether) {
    const std::string url = server.Url("/hold/same");
    for (const char* name : {"a", "b", "c"}) manager->Get(url, Recorder(name));
    manager->Get(server.Url("/echo/other"), Recorder("other"));
    Step();
    EXPECT_EQ(manager->WorkingCount(), 2u);  // "same" once, and the other URL
    EXPECT_EQ(manager->WaitingCount(), 2u);
    ASSERT_TRUE(StepUntil([&] { return doneFrame.contains("other"); }));
    EXPECT_FALSE(doneFrame.contains("a"));

    server.Release("same");
    ASSERT_TRUE(StepUntil([&] { return doneFrame.size() == 4; }));
    EXPECT_LT(doneFrame["a"], doneFrame["b"]);  // in arrival order
    EXPECT_LT(doneFrame["b"], doneFrame["c"]);
    nlohmann::json stats = Stats();
    EXPECT_EQ(stats["maxPerTarget"]["/hold/same"], 1);
    EXPECT_EQ(stats["hits"]["/hold/same"], 3);
}

TEST_F(WebRequestManagerTest, AStalledRequestHoldsOnlyItsOwnSlot) {
    WebRequestPtr stalled = manager->Get(server.Url("/stall"), Recorder("stall"));
    for (int i = 0; i < 6; ++i) manager->Get(server.Url("/echo/" + std::to_string(i)), Recorder(std::to_string(i)));
    ASSERT_TRUE(StepUntil([&] { return doneFrame.size() == 6; }));
    EXPECT_FALSE(doneFrame.contains("stall"));
    // Counted on our side: the server may still be closing one answer when the next request starts.
    EXPECT_LE(maxWorking, 3u);
    EXPECT_GE(maxWorking, 2u);
    EXPECT_EQ(manager->WorkingCount(), 1u);

    manager->Dispose(stalled);
    EXPECT_EQ(manager->WorkingCount(), 0u);
    EXPECT_TRUE(stalled->isDisposed());
    Step();
    EXPECT_FALSE(doneFrame.contains("stall"));  // a disposed request is not reported
}

TEST_F(WebRequestManagerTest, ATimeOutEndsAStalledRequestAsAnError) {
    manager->Get(server.Url("/stall"), Recorder("stall"), 0, 1);
    ASSERT_TRUE(StepUntil([&] { return doneFrame.contains("stall"); }, 5));
    EXPECT_TRUE(errors["stall"]);
    EXPECT_EQ(manager->WorkingCount(), 0u);
}

TEST_F(WebRequestManagerTest, TheCallbackHearsEveryFrameAndSeesErrors) {
    int running = 0, finished = 0;
    bool hasErrorAtEnd = false;
    manager->Get(server.Url("/status/404"), [&](const WebRequestPtr& r, bool hasError, const std::any& ud) {
        EXPECT_EQ(std::any_cast<int>(ud), 9);
        if (r->isDone()) {
            ++finished;
            hasErrorAtEnd = hasError;
        } else {
            EXPECT_FALSE(hasError);
            ++running;
        }
    }, 2, 0, 9);
    ASSERT_TRUE(StepUntil([&] { return finished > 0; }));
    Step();
    EXPECT_EQ(finished, 1);  // dropped once reported done
    EXPECT_GE(running, 1);
    EXPECT_TRUE(hasErrorAtEnd);
}

TEST_F(WebRequestManagerTest, ACallbackThatThrowsStillFreesItsSlot) {
    LogCapture log;
    manager->Initialize(1);
    manager->Get(server.Url("/echo/throws"), [](const WebRequestPtr& r, bool, const std::any&) {
        if (r->isDone()) throw std::runtime_error("script error");
    });
    manager->Get(server.Url("/echo/next"), Recorder("next"));
    ASSERT_TRUE(StepUntil([&] { return doneFrame.contains("next"); }));
    EXPECT_TRUE(log.ContainsSubstring("script error"));
    EXPECT_EQ(manager->WorkingCount(), 0u);
    EXPECT_EQ(manager->WaitingCount(), 0u);
}

TEST_F(WebRequestManagerTest, LoggedUrlsCarryNoQueryOrCredentials) {
    LogCapture log;
    manager->Get(server.Url("/echo/login?token=s3cret"), Recorder("login"));
    manager->Post("http://user:pa55@127.0.0.1:" + std::to_string(server.port()) + "/echo/post#frag", std::string("x=1"),
                  Recorder("post"));
    ASSERT_TRUE(StepUntil([&] { return doneFrame.size() == 2; }));
    EXPECT_TRUE(log.Contains("[WebRequstManager] added to waiting request queue: " + server.Url("/echo/login")));
    EXPECT_TRUE(log.Contains("[WebRequstManager] Get " + server.Url("/echo/login") + ", failed: false"));
    for (const auto& line : log.Texts()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("pa55"), std::string::npos) << line;
    }
    auto echo = nlohmann::json::parse(texts["login"]);
    EXPECT_EQ(echo["path"], "/echo/login?token=s3cret");  // the request itself is unchanged
}

TEST_F(WebRequestManagerTest, BuildersSendTheirMethodsAndRefuseBadUrls) {
    manager->Post(server.Url("/echo/form"), engine::http::FormFields{{"name", "a b"}, {"x", "1&2"}}, Recorder("form"));
    manager->Put(server.Url("/echo/put"), std::string("data"), Recorder("put"));
    manager->Delete(server.Url("/echo/delete"), Recorder("delete"));
    manager->Head(server.Url("/echo/head"), Recorder("head"));
    EXPECT_EQ(manager->Get("file:///etc/passwd", Recorder("file")), nullptr);
    EXPECT_EQ(manager->WaitingCount(), 4u);
    ASSERT_TRUE(StepUntil([&] { return doneFrame.size() == 4; }));
    EXPECT_EQ(nlohmann::json::parse(texts["form"])["body"], "name=a%20b&x=1%262");
    EXPECT_EQ(nlohmann::json::parse(texts["put"])["method"], "PUT");
    EXPECT_EQ(nlohmann::json::parse(texts["delete"])["method"], "DELETE");
    EXPECT_FALSE(errors["head"]);
}

TEST_F(WebRequestManagerTest, ReleaseDisposesEverything) {
    WebRequestPtr running = manager->Get(server.Url("/stall"));
    WebRequestPtr waiting = manager->Get(server.Url("/stall"));
    Step();
    manager->Release();
    EXPECT_TRUE(running->isDisposed());
    EXPECT_TRUE(waiting->isDisposed());
    EXPECT_EQ(manager->WorkingCount() + manager->WaitingCount(), 0u);
    Step();
}

TEST_F(WebRequestManagerTest, ACallbackMayReleaseTheManager) {
    manager->Initialize(3);
    int calls = 0;
    auto releaser = [&](const WebRequestPtr& r, bool, const std::any&) {
        if (!r->isDone()) return;
        ++calls;
        manager->Release();  // frees the requests of this very pass, this one included
    };
    manager->Get(server.Url("/echo/one"), releaser);
    manager->Get(server.Url("/echo/two"), releaser);
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);  // the other one was released before it was heard
    EXPECT_EQ(manager->WorkingCount() + manager->WaitingCount(), 0u);
    Step();
}

}  // namespace
