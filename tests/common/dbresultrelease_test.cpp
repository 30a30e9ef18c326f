#include "common/dbresultrelease.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using orvelt::common::releaseWhenIdle;
using orvelt::common::waitingReleases;

// Stands for a long result: alive while its token's count is above one.
struct Held {
  std::shared_ptr<int> token;
};

// The event loop until it waits for events.
void runUntilIdle() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(ResultRelease, FreedWhenTheLoopWaitsNotBefore) {
  runUntilIdle();
  ASSERT_EQ(waitingReleases(), 0);
  auto token = std::make_shared<int>(1);
  releaseWhenIdle(Held{token});
  EXPECT_EQ(token.use_count(), 2);
  QCoreApplication::processEvents();  // posted events alone: still kept
  EXPECT_EQ(token.use_count(), 2);
  runUntilIdle();
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(waitingReleases(), 0);

  // And again, after a release has run.
  releaseWhenIdle(Held{token});
  EXPECT_EQ(token.use_count(), 2);
  runUntilIdle();
  EXPECT_EQ(token.use_count(), 1);
}

TEST(ResultRelease, NeverPilesUpWithoutALoop) {
  runUntilIdle();
  std::vector<std::shared_ptr<int>> tokens;
  for (int i = 0; i < 10; ++i) {
    tokens.push_back(std::make_shared<int>(i));
    releaseWhenIdle(Held{tokens.back()});
  }
  // The oldest went as the later ones came; a few wait.
  EXPECT_LE(waitingReleases(), 4);
  EXPECT_GT(waitingReleases(), 0);
  EXPECT_EQ(tokens.front().use_count(), 1);
  EXPECT_EQ(tokens.back().use_count(), 2);
  runUntilIdle();
  for (const auto &t : tokens) EXPECT_EQ(t.use_count(), 1);
}

TEST(ResultRelease, OffTheApplicationsThreadFreedAtOnce) {
  auto token = std::make_shared<int>(1);
  long during = -1;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    releaseWhenIdle(Held{token});
    during = token.use_count();
  }));
  worker->start();
  worker->wait();
  EXPECT_EQ(during, 1);
  EXPECT_EQ(waitingReleases(), 0);
}

}  // namespace
