// A GoogleTest program whose second test ends its own process half-way,
// with exit status 0, as a Wine process does when its wineserver goes away
// under it. halfway_check.sh shows that such a run fails its test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

TEST(HalfwayProbe, Finishes) { EXPECT_EQ(2, 1 + 1); }

TEST(HalfwayProbe, EndsItsProcessHalfWay) {
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  ADD_FAILURE() << "the process went on after its own end";
}
