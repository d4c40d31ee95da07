#include "app/session_bus.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvra::app {
namespace {

struct Case {
  const char* address;
  bool names_it;
};

class AddressNamesSocket : public testing::TestWithParam<Case> {};

TEST_P(AddressNamesSocket, OnlyOneUnixPathToTheSocketCounts) {
  EXPECT_EQ(address_names_socket(GetParam().address, "/run/user/1000/bus"), GetParam().names_it)
      << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressNamesSocket,
    testing::Values(Case{"unix:path=/run/user/1000/bus", true},
                    // dbus-daemon prints its guid after the path; the order of keys is free.
                    Case{"unix:path=/run/user/1000/bus,guid=5869b33446641c61b0c43faa6b3b8760",
                         true},
                    Case{"unix:guid=5869b334,path=/run/user/1000/bus", true},
                    Case{"unix:path=%2frun%2fuser%2f1000%2fbus", true},
                    Case{"unix:path=/run/user/1000/bus2", false},
                    Case{"unix:path=/run/user/1000", false},
                    Case{"unix:abstract=/run/user/1000/bus", false},
                    Case{"unix:path=/run/user/1000/bus;unix:path=/tmp/other", false},
                    Case{"unix:path=/tmp/other,path=/run/user/1000/bus", false},
                    Case{"tcp:host=localhost,port=4000", false}, Case{"disabled:", false},
                    Case{"", false}, Case{"unix:", false}, Case{"unix:path", false}));

TEST(AddressDisablesBus, OnlyDisabledEntriesSayThereIsNoBus) {
  for (const char* address : {"disabled:", "disabled:;", "disabled:;disabled:"})
    EXPECT_TRUE(address_disables_bus(address)) << address;
  for (const char* address :
       {"", ";", "unix:path=/run/user/1000/bus", "disabled:;unix:path=/run/user/1000/bus",
        "unix:path=/tmp/disabled:", "disabledx:", "tcp:host=localhost,port=4000"})
    EXPECT_FALSE(address_disables_bus(address)) << address;
}

TEST(AddressNamesSocket, NoSocketIsNeverNamed) {
  EXPECT_FALSE(address_names_socket("unix:path=", ""));
}

}  // namespace
}  // namespace kelvra::app
