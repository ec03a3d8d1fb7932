// A key sequence whose bytes arrive in two reads: within the Esc wait it is one key; a lone Esc
// whose wait ran out stays the Esc key and the bytes after it are keys of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/keyboard.h"

namespace {

// Writes `first`, then `second` after `pause`, into a pipe standing in for the terminal, while
// takeKey waits on the other end; returns the keys taken.
std::vector<KeyWord> keysFromTwoReads(const std::string& first, const std::string& second,
                                      std::chrono::milliseconds pause, size_t keysWanted) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  KeyboardRecord keyboard;
  keyboard.fd = ends[0];
  std::thread typist([&] {
    EXPECT_EQ(write(ends[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(write(ends[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
  });
  std::vector<KeyWord> keys;
  for (KeyWord key; keys.size() < keysWanted && takeKey(keyboard, key);) keys.push_back(key);
  typist.join();
  close(ends[0]);
  close(ends[1]);
  return keys;
}

const KeyWord up{0x00, 0x48}, esc{0x1B, 0x01}, bracket{'[', 0}, letterA{'A', 0};

TEST(KeySequenceInTwoReads, WithinTheEscWaitItIsOneKey) {
  EXPECT_EQ(keysFromTwoReads("\x1b", "[A", std::chrono::milliseconds(5), 1), std::vector<KeyWord>{up});
  EXPECT_EQ(keysFromTwoReads("\x1b[", "A", std::chrono::milliseconds(5), 1), std::vector<KeyWord>{up});
}

TEST(KeySequenceInTwoReads, AfterTheEscWaitTheEscStandsAlone) {
  EXPECT_EQ(keysFromTwoReads("\x1b", "[A", std::chrono::milliseconds(200), 3),
            (std::vector<KeyWord>{esc, bracket, letterA}));
}

}  // namespace
