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

TEST(SocketPath, IsDecodedAndOnlyForOneUnixPath) {
  EXPECT_EQ(socket_path("unix:path=/tmp/dbus-Dz,guid=8c79e68bd2175ebffa691eac6b3bef5c"),
            "/tmp/dbus-Dz");
  EXPECT_EQ(socket_path("unix:path=/tmp/a%20b"), "/tmp/a b");
  for (const char* address :
       {"unix:abstract=/tmp/dbus-Dz", "unix:path=", "unix:path=/a;unix:path=/b",
        "tcp:host=localhost,port=4000", "unix:path=/a,tmpdir=/tmp"})
    EXPECT_EQ(socket_path(address), std::nullopt) << address;
}

TEST(AddressGuid, IsTheGuidKeyWhenItIsOne) {
  EXPECT_EQ(address_guid("unix:path=/tmp/dbus-Dz,guid=8c79e68bd2175ebffa691eac6b3bef5c"),
            "8c79e68bd2175ebffa691eac6b3bef5c");
  for (const char* address :
       {"unix:path=/run/user/1000/bus", "unix:path=/tmp/x,guid=", "unix:path=/tmp/x,guid=nothex",
        "unix:path=/a,guid=8c79e68bd2175ebffa691eac6b3bef5c;unix:path=/b"})
    EXPECT_EQ(address_guid(address), std::nullopt) << address;
}

TEST(AuthOkGuid, IsReadFromTheServersOkOnly) {
  EXPECT_EQ(auth_ok_guid("OK 8c79e68bd2175ebffa691eac6b3bef5c\r\n"),
            "8c79e68bd2175ebffa691eac6b3bef5c");
  for (const char* line : {"REJECTED EXTERNAL\r\n", "OK 8c79e68bd2175ebffa691eac6b3bef5c",
                           "OK 8c79e68b\r\n", "", "ERROR\r\n"})
    EXPECT_EQ(auth_ok_guid(line), std::nullopt) << line;
}

TEST(IsBareAddressValue, OnlyTheBytesDBusLeavesUnescaped) {
  for (const char* value : {"/run/user/1000/app.kelvra.Kelvra/empty-bus-12.socket", "a\\b*-_."})
    EXPECT_TRUE(is_bare_address_value(value)) << value;
  for (const char* value : {"/home/a b", "/home/~x", "x,y", "y;z", "z=", "%41", "caf\xc3\xa9"})
    EXPECT_FALSE(is_bare_address_value(value)) << value;
}

}  // namespace
}  // namespace kelvra::app
