// A break (SIGINT from Ctrl-C, or SIGTERM) ends a Wait for SIGBREAKF_CTRL_C.
#include "platform/exec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

class BreakSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(BreakSignalTest, SignalDeliveredWhileWaitingEndsTheWait)
{
	InstallBreakSignalHandlers();
	SetSignal(0, SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_D);
	std::atomic<bool> sent_flag{false};
	int signal_number = GetParam();
	std::thread sender([&]() {
		// Give the main thread time to block in Wait; the order is checked below.
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		sent_flag = true;
		kill(getpid(), signal_number);
	});
	uint32 received = Wait(SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_D);
	bool sent_before_return_flag = sent_flag;
	sender.join();
	EXPECT_EQ(received, SIGBREAKF_CTRL_C);
	EXPECT_TRUE(sent_before_return_flag) << "Wait returned before the break was sent";
	// The break was consumed by Wait.
	EXPECT_EQ(SetSignal(0, 0) & SIGBREAKF_CTRL_C, 0u);
}

INSTANTIATE_TEST_SUITE_P(BreakSignals, BreakSignalTest, ::testing::Values(SIGINT, SIGTERM));

TEST(PendingSignalTest, PendingBreakReturnsAtOnceAndSignalsNotWaitedForStay)
{
	SetSignal(0, 0xFFFFFFFFu);
	Signal(SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_E);
	EXPECT_EQ(Wait(SIGBREAKF_CTRL_C), SIGBREAKF_CTRL_C);
	EXPECT_EQ(SetSignal(0, 0xFFFFFFFFu), SIGBREAKF_CTRL_E);
}

} // namespace
