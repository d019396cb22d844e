/*
 * Checks on which thread a request reaches the inner factory. The fixture builds the wrapper on
 * the test's thread, which thereby becomes the thread where requests must start. One test calls
 * from that thread and expects the result at once; the other calls from a second thread and
 * expects nothing until the test's own thread runs its tasks.
 */
#include "velmoradriver/server/command_thread_url_loader_factory.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/location.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "ostrel/base/threading/waitable_event.h"

namespace {

// Records the request it is asked to start and the thread that asked.
class RecordingURLLoaderFactory : public ostrel::net::URLLoaderFactory {
 public:
  void CreateLoaderAndStart(ostrel::net::ResourceRequest request,
                            ostrel::net::URLLoaderCompletionCallback completion) override {
    caller = std::this_thread::get_id();
    url = request.url.spec();
    ostrel::net::URLLoaderResult result;
    result.http_status_code = 200;
    // Completes before returning, so once the inner factory has been called the status is already
    // recorded.
    std::move(completion).Run(std::move(result));
  }

  // Empty until a request arrives, which lets a test tell "not started yet" from "started on the
  // wrong thread".
  std::optional<std::thread::id> caller;
  std::string url;
};

class CommandThreadURLLoaderFactoryTest : public testing::Test {
 protected:
  ostrel::net::ResourceRequest MakeRequest() {
    ostrel::net::ResourceRequest request;
    request.url = ostrel::Url("http://127.0.0.1:9222/json/version");
    return request;
  }
  ostrel::net::URLLoaderCompletionCallback RecordStatus() {
    return [this](ostrel::net::URLLoaderResult result) { completed_status_ = result.http_status_code; };
  }

  // Members are constructed in the order of declaration, and this order matters: the executor has
  // to be in place when factory_ asks for the current default task runner, and inner_ has to exist
  // to be handed to it.
  ostrel::ThreadTaskExecutor executor_;
  std::shared_ptr<RecordingURLLoaderFactory> inner_ = std::make_shared<RecordingURLLoaderFactory>();
  CommandThreadURLLoaderFactory factory_{inner_};
  int completed_status_ = 0;
};

TEST_F(CommandThreadURLLoaderFactoryTest, ForwardsAtOnceOnItsOwnThread) {
  factory_.CreateLoaderAndStart(MakeRequest(), RecordStatus());

  EXPECT_EQ(std::this_thread::get_id(), inner_->caller);
  EXPECT_EQ("http://127.0.0.1:9222/json/version", inner_->url);
  EXPECT_EQ(200, completed_status_);
}

TEST_F(CommandThreadURLLoaderFactoryTest, HopsToItsOwnThreadFromAnother) {
  ostrel::Thread other("fetch");
  ASSERT_TRUE(other.Start());
  ostrel::WaitableEvent handed_over;
  other.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([&] {
                                  factory_.CreateLoaderAndStart(MakeRequest(), RecordStatus());
                                  handed_over.Signal();
                                }));
  // Blocks this thread until the call on the other one has returned. The posted task therefore
  // cannot have run yet, and the variables the lambda captured by reference are still alive while
  // it uses them.
  handed_over.Wait();
  EXPECT_FALSE(inner_->caller);

  // Runs the waiting task on this thread, which is where the inner factory must see its caller.
  ostrel::RunLoop().RunUntilIdle();
  EXPECT_EQ(std::this_thread::get_id(), inner_->caller);
  EXPECT_EQ("http://127.0.0.1:9222/json/version", inner_->url);
  EXPECT_EQ(200, completed_status_);
}

}  // namespace
