// A key sequence whose bytes arrive in two reads: within the Esc wait it is one key; a lone Esc
// whose wait ran out stays the Esc key and the bytes after it are keys of their own; the
// program's own wait is 25 ms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/keyboard.h"
#include "platform/keyboard_testing.h"

namespace {

const InputEvent up = keyEvent({0x00, 0x48}), esc = keyEvent({0x1B, 0x01}), bracket = keyEvent({'[', 0}),
                 letterA = keyEvent({'A', 0});

// A pipe standing in for the terminal, with the Esc wait the test needs, put back afterwards.
class KeySequenceInTwoReads : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends), 0);
    keyboard.fd = ends[0];
    programWait = escapeWaitForTesting();
  }
  void TearDown() override {
    setEscapeWaitForTesting(programWait);
    close(ends[0]);
    close(ends[1]);
  }
  void type(const std::string& bytes) {
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::vector<InputEvent> take(size_t keysWanted) {
    std::vector<InputEvent> keys;
    for (InputEvent key; keys.size() < keysWanted && takeKey(keyboard, signals, key);) keys.push_back(key);
    return keys;
  }
  // Writes `first`, then `second` 5 ms later, while takeKey waits on the other end.
  std::vector<InputEvent> keysFromTwoReads(const std::string& first, const std::string& second) {
    std::thread typist([&] {
      type(first);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      type(second);
    });
    std::vector<InputEvent> keys = take(1);
    typist.join();
    return keys;
  }

  int ends[2] = {-1, -1};
  int programWait = 0;
  KeyboardRecord keyboard;
  SignalRecord signals;
};

// 5 ms between the halves against a wait of 10 s: a loaded machine cannot stretch one into the other.
TEST_F(KeySequenceInTwoReads, WithinTheEscWaitItIsOneKey) {
  setEscapeWaitForTesting(10000);
  EXPECT_EQ(keysFromTwoReads("\x1b", "[A"), std::vector<InputEvent>{up});
  EXPECT_EQ(keysFromTwoReads("\x1b[", "A"), std::vector<InputEvent>{up});
}

// The rest is typed only once the Esc has been taken: the wait ran out with nothing after it.
TEST_F(KeySequenceInTwoReads, AfterTheEscWaitTheEscStandsAlone) {
  type("\x1b");
  EXPECT_EQ(take(1), std::vector<InputEvent>{esc});
  type("[A");
  EXPECT_EQ(take(2), (std::vector<InputEvent>{bracket, letterA}));
}

// The program's wait, left as it is: a lone Esc is taken no sooner than 25 ms after it came (a
// loaded machine only makes that later), and well within a second.
TEST_F(KeySequenceInTwoReads, TheProgramsEscWaitIs25Milliseconds) {
  type("\x1b");
  auto typed = std::chrono::steady_clock::now();
  EXPECT_EQ(take(1), std::vector<InputEvent>{esc});
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typed);
  EXPECT_GE(waited.count(), 25);
  EXPECT_LT(waited.count(), 1000);
}

}  // namespace
